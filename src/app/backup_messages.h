#pragma once

#include "backup/device_backup.h"
#include "messages/message_source.h"

namespace korvis {

namespace backup {
class BackupKeys;
}

// What the opening of a backup that did not say it finished does: refuses it, so that the
// reader is asked first, or reads it anyway once they agreed.
enum class Incomplete { refuse, read };

// The messages of a device backup as a load reads them: its SMS database with the committed
// transactions of its write-ahead log, decrypted on demand when `keys` are given. Throws
// backup::BackupException: whatever backup::openSmsDatabase throws; damaged when a stored file
// of another length than its record's leaves a database that SQLite finds damaged, or when
// SQLite cannot read it as a Messages database; incomplete for an incomplete backup (not
// `complete`) whose database is whole, unless `incomplete` is Incomplete::read, so that the
// caller can offer to read it anyway; emptySmsDatabase when the database holds no message.
// What the source of `backup` is named once opened: its device's name, or its id without one.
QString openedBackupName(const backup::DeviceBackup &backup);

MessageSource openBackupMessages(const backup::DeviceBackup &backup, const backup::BackupKeys *keys,
                                 Incomplete incomplete = Incomplete::refuse);

} // namespace korvis
