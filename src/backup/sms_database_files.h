#pragma once

#include <memory>

#include <QList>
#include <QStringList>

#include "backup/backup_files.h"
#include "backup/device_backup.h"
#include "messages/database_content.h"

namespace korvis::backup {

class BackupKeys;

// The SMS database of a backup (HomeDomain, Library/SMS/sms.db) and its write-ahead log when
// the backup holds one, found through Manifest.db and shown as their plain bytes: an encrypted
// backup's files are decrypted on demand in memory, nothing is written.
struct SmsDatabaseFiles
{
    SharedDatabaseContent database;
    SharedDatabaseContent wal; // null when the backup holds no sms.db-wal
    // The stored files whose length is not their record's, read as they are: only SQLite can
    // tell whether the database is still whole, and it has to before the files are used
    // (damagedWithMismatches says why they are not).
    QList<SizeMismatch> mismatches;
    // What the reading found odd but not in its way (see DeviceBackup::warnings).
    QStringList warnings;
};

// `keys` is null for a plain backup and required for an encrypted one. Throws BackupException:
// passwordNeeded, noSmsDatabase, damaged (a manifest that does not decrypt or open, a file
// record without its keys, an encrypted stored file too short for its record or without valid
// padding), unsupportedLayout, denied, cryptoFailed (OpenSSL failed unwrapping a file's key).
// The failures of an incomplete backup (not `complete`) say that it did not finish or has no
// Status.plist (see unfinishedFailure); whether to read one at all is the caller's to ask,
// once its SMS database is found whole. The warnings are found here again, not taken from the
// description, which has none of an encrypted backup.
SmsDatabaseFiles openSmsDatabase(const DeviceBackup &backup, const BackupKeys *keys);

// The warnings of a plain backup as far as they are known before its opening: a missing
// Manifest.plist, a stored SMS database or log whose length is not its record's. One indexed
// search of Manifest.db and a stat for each file; whatever fails here is left to the opening,
// which says why.
QStringList plainBackupWarnings(const DeviceBackup &backup);

} // namespace korvis::backup
