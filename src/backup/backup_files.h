#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include "backup/backup_exception.h"
#include "backup/crypto_error.h"
#include "backup/device_backup.h"
#include "backup/property_list_bounds.h"

namespace korvis::backup {

// A whole small file of a backup (a property list, an encrypted manifest).
struct FileBytes
{
    // A file larger than its limit, or reached through a link, is not read.
    enum class State { read, missing, denied, tooLarge, link };
    State state = State::missing;
    QByteArray bytes;
    qint64 size = 0; // what the file holds, read or not
};

// The file at `path`, directly in a backup's folder, read when it holds at most `limit`
// bytes; the size is its descriptor's, known before anything is allocated.
FileBytes readWholeFile(const QString &path, qint64 limit = propertyListFileLimit);

// The sentences the user is shown, the same from every reader of a backup.
// "The backup of <name> is damaged: <clause>."
BackupException damagedBackup(const DeviceBackup &backup, const QString &clause);
BackupException deniedFile(const DeviceBackup &backup, const QString &fileName);
BackupException passwordNeeded(const DeviceBackup &backup);
// "The backup of <name> can’t be decrypted: OpenSSL could not <operation> (<reason>)."
BackupException cryptoFailure(const DeviceBackup &backup, const crypto::CryptoError &error);

// Clauses for damagedBackup that name the file: "its Info.plist is larger than any backup’s
// (5,368,709,120 bytes, at most 32 MiB)", "its Info.plist is reached through a link, which a
// backup never holds".
QString tooLargeClause(const QString &file, qint64 size, qint64 limit);
QString linkClause(const QString &file);
// Why a list refused by PropertyList::parse is: too large (by its bytes or by its shared
// values copied out) or nested too deeply; `size` is its length in bytes.
QString refusedListClause(const QString &file, PropertyListShape shape, qint64 size, qint64 limit);

// "The backup did not finish.", or that it has no Status.plist to say so: appended to what
// is wrong with an incomplete backup, which most likely explains it.
QString unfinishedSentence(const DeviceBackup &backup);
// `failure`, met reading an incomplete backup, with unfinishedSentence after its message;
// `failure` itself for a complete backup.
BackupException unfinishedFailure(const DeviceBackup &backup, const BackupException &failure);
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
