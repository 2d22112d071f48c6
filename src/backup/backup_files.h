#pragma once

#include <QByteArray>
#include <QString>

#include "backup/backup_exception.h"
#include "backup/device_backup.h"

namespace korvis::backup {

// A whole small file of a backup (a property list, an encrypted manifest).
struct FileBytes
{
    enum class State { read, missing, denied };
    State state = State::missing;
    QByteArray bytes;
};

FileBytes readWholeFile(const QString &path);

// The sentences the user is shown, the same from every reader of a backup.
// "The backup of <name> is damaged: <clause>."
BackupException damagedBackup(const DeviceBackup &backup, const QString &clause);
BackupException deniedFile(const DeviceBackup &backup, const QString &fileName);
BackupException passwordNeeded(const DeviceBackup &backup);

} // namespace korvis::backup
