#pragma once

#include <QByteArray>
#include <QList>
#include <QtEndian>

// Property lists built byte by byte, as a hostile backup could hold them: nested past any
// real list, or sharing one object so often that copying it out never ends.
namespace korvis::backup::testing {

using namespace Qt::StringLiterals;

// `levels` nested elements in XML, the plist element counted.
inline QByteArray nestedXmlList(int levels)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">"_ba
           + "<array>"_ba.repeated(levels - 1) + "</array>"_ba.repeated(levels - 1) + "</plist>"_ba;
}

inline QByteArray bigEndianBytes(quint64 value, int width)
{
    QByteArray bytes(width, '\0');
    for (int index = width - 1; index >= 0; --index, value >>= 8)
        bytes[index] = char(value & 0xff);
    return bytes;
}

// An array object of the references given (two bytes each).
inline QByteArray binaryArray(const QList<quint16> &references)
{
    QByteArray object(1, char(0xa0 | qMin(references.size(), qsizetype(15))));
    if (references.size() >= 15)
        object = "\xaf\x11"_ba + bigEndianBytes(quint64(references.size()), 2);
    for (const quint16 reference : references)
        object += bigEndianBytes(reference, 2);
    return object;
}

// A binary list of `objects` in order (4-byte offsets, 2-byte references), object 0 on top.
inline QByteArray binaryList(const QList<QByteArray> &objects)
{
    QByteArray list = "bplist00"_ba;
    QByteArray table;
    for (const QByteArray &object : objects) {
        table += bigEndianBytes(quint64(list.size()), 4);
        list += object;
    }
    const quint64 tableAt = quint64(list.size());
    list += table;
    list += QByteArray(6, '\0') + char(4) + char(2);
    list += bigEndianBytes(quint64(objects.size()), 8) + bigEndianBytes(0, 8)
            + bigEndianBytes(tableAt, 8);
    return list;
}

// `levels` arrays, each the only element of the one before.
inline QByteArray nestedBinaryList(int levels)
{
    QList<QByteArray> objects;
    for (int level = 0; level + 1 < levels; ++level)
        objects.append(binaryArray({quint16(level + 1)}));
    objects.append(binaryArray({}));
    return binaryList(objects);
}

// `levels` arrays that each hold the next twice, down to `leafBytes` of data: a few dozen
// bytes that copy out to 2^(levels - 1) copies of it.
inline QByteArray sharingBinaryList(int levels, int leafBytes)
{
    QList<QByteArray> objects;
    for (int level = 0; level + 1 < levels; ++level)
        objects.append(binaryArray({quint16(level + 1), quint16(level + 1)}));
    objects.append("\x4f\x11"_ba + bigEndianBytes(quint64(leafBytes), 2)
                   + QByteArray(leafBytes, 'x'));
    return binaryList(objects);
}

} // namespace korvis::backup::testing
