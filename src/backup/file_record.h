#pragma once

#include <optional>

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

#include "backup/wrapped_key.h"

namespace korvis::backup {

// What the manifest's `file` column says of one stored file: an MBFile archived with
// NSKeyedArchiver (`$top`'s `root` is an index into `$objects`).
struct FileRecord
{
    std::optional<qint64> size;
    std::optional<quint32> protectionClass;
    std::optional<WrappedKey> encryptionKey; // only in encrypted backups

    // `subject` names the file in the clause of a FormatError ("the SMS database"). Throws
    // FormatError when the archive is not one, or holds a key that is not one.
    static FileRecord parse(QByteArrayView archive, const QString &subject);
};

} // namespace korvis::backup
