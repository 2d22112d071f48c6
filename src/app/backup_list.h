#pragma once

#include <optional>

#include <QList>
#include <QString>
#include <QStringList>

#include "backup/backup_exception.h"
#include "backup/device_backup.h"

namespace korvis {

// The device backups that the window offers: those under the platform's folders and under the
// folders the user named, each once however many paths reach it, newest first.
struct BackupList
{
    QList<backup::DeviceBackup> backups;
    // Why a named folder was not read, one sentence each.
    QStringList notes;

    // The listed backup in `folder`, whatever path reaches it; none when it is not listed.
    std::optional<backup::DeviceBackup> find(const QString &folder) const;
};

// A root that cannot be read is passed over in silence: most machines have no backup folder,
// and the list says where backups come from when it is empty. A named folder that cannot be
// read gets a note.
BackupList listBackups(const QStringList &roots, const QStringList &folders);

// The device folder of the backup to select at first: with `folder`, the backup of it that
// `device` names (an id or a name), or its only one when `device` is empty; without, the listed
// backup that `device` names. None when nothing is asked for, when `folder` cannot be read
// (listBackups notes why) or holds several backups and no device is named. Throws
// backup::BackupException (ambiguousDevice) when `device` names none of them.
std::optional<QString> startingBackup(const BackupList &listed,
                                      const std::optional<QString> &folder, const QString &device);

// The device folder of the one backup in `folder`; none when it holds several or none, or
// cannot be read.
std::optional<QString> onlyBackupIn(const QString &folder);

// Whether two paths reach the same folder.
bool isSameFolder(const QString &left, const QString &right);

} // namespace korvis
