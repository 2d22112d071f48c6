#pragma once

#include "backup/device_backup.h"
#include "backup/sms_database_files.h"
#include "messages/message_source.h"

namespace korvis {

namespace backup {
class BackupKeys;
}

// The messages of a device backup as a load reads them: its SMS database with the committed
// transactions of its write-ahead log, decrypted on demand when `keys` are given. Throws
// backup::BackupException: emptySmsDatabase when the database holds no message, damaged when
// SQLite cannot read it as a Messages database, and whatever backup::openSmsDatabase throws.
MessageSource openBackupMessages(const backup::DeviceBackup &backup, const backup::BackupKeys *keys,
                                 backup::Incomplete incomplete = backup::Incomplete::refuse);

} // namespace korvis
