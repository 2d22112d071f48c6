#pragma once

#include "backup/device_backup.h"
#include "backup/sms_database_files.h"
#include "messages/message_source.h"

namespace korvis::backup {

class BackupKeys;

// The messages of a device backup as a load reads them: its SMS database with the committed
// transactions of its write-ahead log, decrypted on demand when `keys` are given. Throws
// BackupException: emptySmsDatabase when the database holds no message, damaged when SQLite
// cannot read it as a Messages database, and whatever openSmsDatabase throws.
MessageSource openBackupMessages(const DeviceBackup &backup, const BackupKeys *keys,
                                 Incomplete incomplete = Incomplete::refuse);

} // namespace korvis::backup
