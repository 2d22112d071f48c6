#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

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

// "The backup did not finish.", or that it has no Status.plist to say so: appended to what
// is wrong with an incomplete backup, which most likely explains it.
QString unfinishedSentence(const DeviceBackup &backup);
// An incomplete backup whose SMS database is whole, to be read only when the user says so.
BackupException incompleteBackup(const DeviceBackup &backup);

// A backup without Manifest.plist: read as a plain one when its Manifest.db is plain SQLite,
// which is worth a warning; encrypted, it cannot be read without the keys that list holds.
QString noManifestListWarning(const DeviceBackup &backup);
BackupException lockedWithoutManifestList(const DeviceBackup &backup);

// A stored file whose length is not the size its manifest record gives. Tools that trim or
// rewrite backups leave such files; they are read as they are when SQLite finds the database
// whole. An encrypted file counts its decrypted bytes, and only one longer than its record is
// read so.
struct SizeMismatch
{
    QString subject;    // "the SMS database"
    QString storedName; // "3d/3d0d7e5f…"
    qint64 stored = 0;
    qint64 recorded = 0;
    bool decrypted = false;
};

QString sizeMismatchWarning(const DeviceBackup &backup, const SizeMismatch &mismatch);
// What the user is told when SQLite finds the database damaged as well: both facts.
BackupException damagedWithMismatches(const DeviceBackup &backup,
                                      const QList<SizeMismatch> &mismatches,
                                      const QString &sqliteProblem);

} // namespace korvis::backup
