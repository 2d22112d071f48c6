/*
 * Opens the SMS database of a device backup and returns it as a source for a load, after checking
 * that it can be used. The checks run in a fixed order: damage behind mismatched files, an
 * unfinished backup, readability, and then whether it holds messages. Each failed check throws.
 */
#include "app/backup_messages.h"

#include "app/source_name.h"
#include "backup/backup_exception.h"
#include "backup/backup_files.h"
#include "backup/sms_database_files.h"
#include "messages/message_store.h"

namespace korvis {

using backup::BackupErrorKind;
using backup::BackupException;

namespace {

// Only files whose length is not their record's are checked: SQLite reads every page to tell.
void requireWhole(const backup::DeviceBackup &backup, const backup::SmsDatabaseFiles &files)
{
    std::optional<QString> problem;
    try {
        problem =
            quickCheckProblem(MessageSource::databaseImage(QString(), files.database, files.wal));
    } catch (const MessageStoreException &failure) { // a log that does not fit the database
        // A failure to open counts as a problem just as a failed check does; the detail is
        // preferred where there is one.
        problem = failure.detail().value_or(failure.message());
    }
    if (problem)
        throw backup::unfinishedFailure(
            backup, backup::damagedWithMismatches(backup, files.mismatches, *problem));
}

} // namespace

QString openedBackupName(const backup::DeviceBackup &backup)
{
    return backupSourceName(backup.deviceName.isEmpty() ? backup.id : backup.deviceName);
}

MessageSource openBackupMessages(const backup::DeviceBackup &backup, const backup::BackupKeys *keys,
                                 Incomplete incomplete)
{
    const backup::SmsDatabaseFiles files = backup::openSmsDatabase(backup, keys);
    // Comes before the check for an unfinished backup, so that the user isn't offered to read a
    // database that is already known to be damaged.
    if (!files.mismatches.isEmpty())
        requireWhole(backup, files);
    if (!backup.complete && incomplete == Incomplete::refuse)
        throw backup::incompleteBackup(backup);
    MessageSource source = MessageSource::databaseImage(openedBackupName(backup), files.database,
                                                        files.wal, files.warnings);
    qint64 highest = 0;
    try {
        // Also serves as the test that the database can be read as a Messages database; its
        // failure is passed on as a damaged backup, the kind of exception that callers handle.
        highest = MessageStore(source).highestRowId();
    } catch (const MessageStoreException &error) {
        throw BackupException(
            BackupErrorKind::damaged,
            QStringLiteral("The SMS database in the backup of %1 can't be read: "
                           "%2")
                .arg(backup.displayName(), error.detail().value_or(error.message())));
    }
    // A highest row id of 0 is taken to mean that there are no messages.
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
