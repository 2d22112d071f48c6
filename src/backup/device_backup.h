#pragma once

#include <optional>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include "backup/backup_exception.h"

namespace korvis::backup {

// What a device backup folder says of itself, read from its property lists without any
// password. Plain value.
struct DeviceBackup
{
    QString folder;         // absolute path of the device folder
    QString id;             // the folder's name, the device's identifier
    QString deviceName;     // Info.plist "Device Name"; empty when absent
    QString productType;    // Info.plist "Product Type", such as "iPhone14,2"; empty when absent
    QDateTime lastBackup;   // Info.plist "Last Backup Date"; invalid when absent
    bool encrypted = false; // Manifest.plist IsEncrypted
    bool complete = false;  // Status.plist SnapshotState is "finished"
    bool statusListMissing = false;   // no Status.plist, so it counts as incomplete
    bool manifestListMissing = false; // no Manifest.plist: read as plain when that is safe
    // Why the backup cannot be read at all, decided without a password (older layout, no
    // Manifest.db, unreadable files); empty when it may be read. An incomplete backup is not a
    // problem by itself: the reader decides whether its SMS database is whole.
    std::optional<BackupErrorKind> problemKind;
    QString problem; // the sentence for problemKind
    // What is odd about a backup that may still be read, one sentence each: a missing
    // Manifest.plist, an SMS database file whose length is not the one its record gives.
    QStringList warnings;

    // "name (id)" when a name is known, else the id: how lists and errors name a backup.
    QString displayName() const;
};

// The folders where the platform's backup programs keep their device backups and that exist:
// ~/Library/Application Support/MobileSync/Backup on macOS; on Windows
// %APPDATA%\Apple Computer\MobileSync\Backup and %USERPROFILE%\Apple\MobileSync\Backup;
// none on Linux.
QStringList standardBackupRoots();

// The device backups at `path`: the one backup when `path` is a device folder, else every
// device folder directly under it, sorted by last backup date, newest first. Folders that are
// not backups are skipped. Throws BackupException: noBackupFound when `path` holds none,
// notABackup when `path` does not exist or is not a folder.
QList<DeviceBackup> findBackups(const QString &path);

// Sorts by last backup date, newest first; backups without a date last, ties by id.
void sortNewestFirst(QList<DeviceBackup> &backups);

// Every device backup under the standard roots; throws noBackupFound when there is none.
QList<DeviceBackup> findStandardBackups();

// The backup among `backups` whose id or device name equals `choice` (ignoring case); with an
// empty `choice`, the only backup. Throws ambiguousDevice, listing the choices, otherwise.
DeviceBackup chooseBackup(const QList<DeviceBackup> &backups, const QString &choice);

} // namespace korvis::backup
