#include "backup/file_record.h"

#include <limits>

#include "backup/backup_files.h"
#include "backup/format_error.h"
#include "backup/property_list.h"

namespace korvis::backup {

namespace {

using namespace Qt::StringLiterals;

// The object that a UID refers to, or a null node when the reference leads nowhere.
PropertyNode referenced(PropertyNode objects, PropertyNode reference)
{
    // The bound is checked while the index is still unsigned, before the cast: with five objects,
    // 4 is the last valid index and 5 gives a null node.
    const std::optional<quint64> index = reference.uid();
    if (!index || *index >= quint64(objects.arraySize()))
        return PropertyNode();
    return objects.at(qsizetype(*index));
}

} // namespace

FileRecord FileRecord::parse(QByteArrayView archive, const QString &subject)
{
    const PropertyList list = PropertyList::parse(archive, fileRecordLimit);
    if (list.shape() == PropertyListShape::tooLarge || list.shape() == PropertyListShape::tooDeep)
        throw FormatError(refusedListClause(u"the manifest\u2019s record of %1"_s.arg(subject),
                                            list.shape(), archive.size(), fileRecordLimit));
    const PropertyNode objects = list.root()["$objects"];
    const PropertyNode file = referenced(objects, list.root()["$top"]["root"]);
    if (!file.isDictionary())
        throw FormatError(
            u"the manifest's record of %1 is not an archived file record"_s.arg(subject));

    FileRecord record;
    const std::optional<quint64> size = file["Size"].integer();
    if (size && *size <= quint64(std::numeric_limits<qint64>::max()))
        record.size = qint64(*size);
    const std::optional<quint64> protectionClass = file["ProtectionClass"].integer();
    if (protectionClass && *protectionClass <= std::numeric_limits<quint32>::max())
        record.protectionClass = quint32(*protectionClass);

    const PropertyNode keyReference = file["EncryptionKey"];
    if (!keyReference.isNull()) {
        const std::optional<QByteArray> keyBytes =
            referenced(objects, keyReference)["NS.data"].data();
        record.encryptionKey = WrappedKey::parse(keyBytes.value_or(QByteArray()));
        if (!record.encryptionKey)
            throw FormatError(
                u"the key in the manifest's record of %1 is not a wrapped key"_s.arg(subject));
    }
    return record;
}

} // namespace korvis::backup
