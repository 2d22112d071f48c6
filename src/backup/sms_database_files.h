#pragma once

#include "backup/device_backup.h"
#include "messages/database_content.h"

#include <QStringList>

#include <memory>

namespace korvis::backup {

class BackupKeys;

// What the opening of a backup that did not say it finished does: refuses it, so that the
// reader is asked first, or reads it anyway once they agreed.
enum class Incomplete { refuse, read };

// The SMS database of a backup (HomeDomain, Library/SMS/sms.db) and its write-ahead log when
// the backup holds one, found through Manifest.db and shown as their plain bytes: an encrypted
// backup's files are decrypted on demand in memory, nothing is written.
struct SmsDatabaseFiles
{
    SharedDatabaseContent database;
    SharedDatabaseContent wal; // null when the backup holds no sms.db-wal
    // What the reading found odd but not in its way (see DeviceBackup::warnings).
    QStringList warnings;
};

// `keys` is null for a plain backup and required for an encrypted one. Throws BackupException:
// passwordNeeded, noSmsDatabase, damaged (a manifest that does not decrypt or open, a file
// record without its keys, an encrypted stored file too short for its record or without valid
// padding, a stored file whose length differs from its record and that SQLite finds damaged),
// unsupportedLayout, denied, cryptoFailed (OpenSSL failed unwrapping a file's key). An
// incomplete backup (not `complete`) throws `incomplete` unless `incomplete` is
// Incomplete::read, and only when its SMS database is whole, so that the caller can offer to
// read it anyway; when it is not whole, the SMS database's own error is thrown, its message
// saying that the backup did not finish or has no Status.plist. The warnings are
// found here again, not taken from the description, which has none of an encrypted backup.
SmsDatabaseFiles openSmsDatabase(const DeviceBackup &backup, const BackupKeys *keys,
                                 Incomplete incomplete = Incomplete::refuse);

// The warnings of a plain backup as far as they are known before its opening: a missing
// Manifest.plist, a stored SMS database or log whose length is not its record's. One indexed
// search of Manifest.db and a stat for each file; whatever fails here is left to the opening,
// which says why.
QStringList plainBackupWarnings(const DeviceBackup &backup);

} // namespace korvis::backup
