#include "app/backup_messages.h"

#include "backup/backup_exception.h"
#include "backup/sms_database_files.h"
#include "messages/message_store.h"

namespace korvis {

using backup::BackupErrorKind;
using backup::BackupException;

MessageSource openBackupMessages(const backup::DeviceBackup &backup, const backup::BackupKeys *keys,
                                 backup::Incomplete incomplete)
{
    const backup::SmsDatabaseFiles files = backup::openSmsDatabase(backup, keys, incomplete);
    const QString name = backup.deviceName.isEmpty() ? backup.id : backup.deviceName;
    MessageSource source = MessageSource::databaseImage(
        QStringLiteral("%1 (phone backup)").arg(name), files.database, files.wal, files.warnings);
    qint64 highest = 0;
    try {
        highest = MessageStore(source).highestRowId();
    } catch (const MessageStoreException &error) {
        throw BackupException(
            BackupErrorKind::damaged,
            QStringLiteral("The SMS database in the backup of %1 can't be read: "
                           "%2")
                .arg(backup.displayName(), error.detail().value_or(error.message())));
    }
    if (highest == 0) {
        throw BackupException(
            BackupErrorKind::emptySmsDatabase,
            QStringLiteral("The backup of %1 holds no messages. The phone may keep "
                           "its messages in iCloud, so its backups have none.")
                .arg(backup.displayName()));
    }
    return source;
}

} // namespace korvis
