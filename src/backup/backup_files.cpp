/*
 * Reads small backup files whole and words the errors that backup readers share. readWholeFile
 * reports its outcome as a state, and the other functions return an exception that the caller has
 * to throw.
 */
#include <QFile>
#include <QFileInfo>

#include "backup/backup_files.h"

namespace korvis::backup {

FileBytes readWholeFile(const QString &path)
{
    // A folder of that name also counts as missing, the state a default FileBytes has.
    if (!QFileInfo(path).isFile())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {FileBytes::State::denied, {}};
    FileBytes read{FileBytes::State::read, file.readAll()};
    // readAll cannot signal a failure by its result, so the error is checked afterwards and partly
    // read bytes are dropped.
    if (file.error() != QFileDevice::NoError)
        return {FileBytes::State::denied, {}};
    return read;
}

BackupException damagedBackup(const DeviceBackup &backup, const QString &clause)
{
    // Passing both values to one arg() call keeps a "%2" inside a device name from being filled
    // in.
    return BackupException(
        BackupErrorKind::damaged,
        QStringLiteral("The backup of %1 is damaged: %2.").arg(backup.displayName(), clause));
}

BackupException deniedFile(const DeviceBackup &backup, const QString &fileName)
{
    return BackupException(BackupErrorKind::denied,
                           QStringLiteral("The file %1 of the backup of %2 may not be read.")
                               .arg(fileName, backup.displayName()));
}

BackupException passwordNeeded(const DeviceBackup &backup)
{
    return BackupException(BackupErrorKind::passwordNeeded,
                           QStringLiteral("The backup of %1 is encrypted: it needs its password.")
                               .arg(backup.displayName()));
}

} // namespace korvis::backup
