/*
 * Assembles a typedstream by laying fixed byte runs around the text: header, byte length, text,
 * start of the attributes, length in UTF-16 units, and the attributes themselves. appendLength()
 * writes both lengths.
 */
#include "app/archived_text.h"

#include <cstdint>

#include <QString>

namespace korvis {

namespace {

// The tag byte tells how many little-endian bytes follow: 100 is the single byte 0x64, while 300
// (0x012C) becomes 0x81 0x2C 0x01. The length must fit in 32 bits.
void appendLength(QByteArray &archive, std::uint64_t length)
{
    if (length <= 0x7F) {
        archive.append(char(length));
        return;
    }
    const int bytes = length <= 0xFFFF ? 2 : 4;
    archive.append(char(bytes == 2 ? 0x81 : 0x82));
    for (int index = 0; index < bytes; ++index)
        archive.append(char((length >> (8 * index)) & 0xFF));
}

} // namespace

QByteArray archivedText(std::string_view utf8Text)
{
    using namespace std::string_view_literals;
    // The sv suffix keeps the embedded zero bytes; a view made from a plain literal would end at
    // the first one.
    static constexpr std::string_view header =
        "\x04\x0bstreamtyped\x81\xe8\x03\x84\x01@\x84\x84\x84\x12NSAttributedString\x00"
        "\x84\x84\x08NSObject\x00\x85\x92\x84\x84\x84\x08NSString\x01\x94\x84\x01+"sv;
    static constexpr std::string_view attributesStart = "\x86\x84\x02iI\x01"sv;
    static constexpr std::string_view attributes =
        "\x92\x84\x84\x84\x0cNSDictionary\x00\x94\x84\x01i\x01\x92\x84\x96\x96"
        "\x1d__kIMMessagePartAttributeName\x86\x92\x84\x84\x84\x08NSNumber\x00"
        "\x84\x84\x07NSValue\x00\x94\x84\x01*\x84\x99\x99\x00\x86\x86\x86"sv;

    // The attribute run covers the whole text, counted in UTF-16 code units.
    const qsizetype utf16Length =
        QString::fromUtf8(utf8Text.data(), qsizetype(utf8Text.size())).size();

    QByteArray archive;
    // The extra 16 bytes cover the 6 of attributesStart and two length tags of at most 5 each.
    archive.reserve(qsizetype(header.size() + utf8Text.size() + attributes.size() + 16));
    archive.append(header.data(), qsizetype(header.size()));
    appendLength(archive, utf8Text.size());
    archive.append(utf8Text.data(), qsizetype(utf8Text.size()));
    archive.append(attributesStart.data(), qsizetype(attributesStart.size()));
    // This differs from the byte length above for text outside ASCII: "é" is 2 bytes but 1 unit.
    appendLength(archive, std::uint64_t(utf16Length));
    archive.append(attributes.data(), qsizetype(attributes.size()));
    return archive;
}

} // namespace korvis
