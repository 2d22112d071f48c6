#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocale>

#include "../backup/backup_fixture.h"
#include "app/backup_messages.h"
#include "messages/message_store.h"

using namespace korvis;
using namespace korvis::backup;
using namespace korvis::backup::testing;
using namespace Qt::StringLiterals;

// Backups that other tools wrote or cut down: read where SQLite vouches for the database, with
// a warning that says what is odd; refused with both facts where it does not.
namespace {

void removeFile(const DeviceBackup &backup, const QString &name)
{
    const QString path = QDir(backup.folder).filePath(name);
    EXPECT_TRUE(QFile::remove(path)) << path.toStdString();
}

QString storedName(const QString &relativePath)
{
    const QString fileId = fileIdOf(relativePath);
    return fileId.left(2) + u'/' + fileId;
}

QString number(qint64 value)
{
    return QLocale(QLocale::English).toString(value);
}

qint64 highestRowId(const MessageSource &source)
{
    return MessageStore(source).highestRowId();
}

// The newest row of messagesDatabase(), read from a plain backup that holds it as it is.
qint64 wholeDatabaseHighestRowId()
{
    BackupRoot root;
    const DeviceBackup whole = root.write(u"device"_s, false, [](auto &options) {
        options.smsDatabase = messagesDatabase();
        options.smsWal.reset();
    });
    return highestRowId(openBackupMessages(whole, nullptr));
}

TEST(BackupsFromOtherTools, WithoutManifestListAPlainBackupReadsAndAnEncryptedOneIsRefused)
{
    const qint64 expectedHighest = wholeDatabaseHighestRowId();
    ASSERT_GT(expectedHighest, 0);

    const QString warning = u"The backup of Demo iPhone (device) has no Manifest.plist; its "
                            "Manifest.db is not encrypted, so it is read as a plain backup."_s;
    const struct
    {
        const char *name;
        bool encrypted;
        std::function<void(const DeviceBackup &)> change;
        QString problem; // empty: it reads, with the warning
    } cases[] = {
        {"plain", false, {}, {}},
        {"encrypted",
         true,
         {},
         u"The backup of Demo iPhone (device) looks encrypted, and without its Manifest.plist, "
         "which holds its keys, it can\u2019t be read."_s},
        {"plain, with a Manifest.db that holds no Files table", false,
         [](const DeviceBackup &backup) {
             editManifest(backup,
                          [](sqlite3 *manifest) { executeSql(manifest, u"DROP TABLE Files"_s); });
         },
         u"The backup of Demo iPhone (device) is damaged: it has no Manifest.plist."_s},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        BackupRoot root;
        const DeviceBackup written = root.write(u"device"_s, testCase.encrypted, [](auto &options) {
            options.smsDatabase = messagesDatabase();
            options.smsWal.reset();
            options.writeManifestList = false;
        });
        if (testCase.change)
            testCase.change(written);
        const DeviceBackup backup = findBackups(written.folder).first();
        EXPECT_EQ(backup.encrypted, testCase.encrypted);
        if (!testCase.problem.isEmpty()) {
            EXPECT_EQ(backup.problemKind, BackupErrorKind::damaged);
            EXPECT_EQ(backup.problem, testCase.problem);
            EXPECT_EQ(backup.warnings, QStringList());
            EXPECT_EQ(thrownBy([&] { openBackupMessages(backup, nullptr); }).message(),
                      testCase.problem);
            continue;
        }
        EXPECT_EQ(backup.problemKind, std::nullopt) << backup.problem.toStdString();
        EXPECT_EQ(backup.warnings, QStringList{warning});
        const MessageSource source = openBackupMessages(backup, nullptr);
        EXPECT_EQ(source.warnings(), QStringList{warning});
        EXPECT_EQ(highestRowId(source), expectedHighest);
    }
}

// The record's Size against the stored file: the plain file is read whole, as it is, when
// SQLite finds the database whole, and so is an encrypted one to its padding; an encrypted one
// too short for its size stays damaged.
TEST(BackupsFromOtherTools, AStoredFileOfAnotherLengthThanItsRecord)
{
    const QByteArray database = messagesDatabase();
    const qint64 size = database.size();
    const qint64 highest = wholeDatabaseHighestRowId();
    ASSERT_GT(highest, 0);
    const QByteArray truncated = database.left(size / 2);
    ASSERT_GT(size, 16 * 4096) << "too small a database to cut in half and still miss pages";
    const QString sms = storedName(smsPath);
    const QString wal = storedName(walPath);
    const struct
    {
        const char *name;
        bool encrypted;
        QByteArray stored;
        qint64 recorded;
        QString walClause; // a clause for the log, whose record is cut by 100 bytes, if any
        QString clause;    // what the warning or the damage says of the file
        bool whole;        // SQLite finds the database whole
    } cases[] = {
        {"shorter and whole",
         false,
         database,
         size + 8192,
         {},
         u"the file of the SMS database (%1) is shorter than the manifest says (%2 bytes, not "
         "%3)"_s.arg(sms, number(size), number(size + 8192)),
         true},
        {"longer and whole",
         false,
         database,
         size - 4096,
         {},
         u"the file of the SMS database (%1) is longer than the manifest says (%2 bytes, not "
         "%3)"_s.arg(sms, number(size), number(size - 4096)),
         true},
        {"shorter and cut off",
         false,
         truncated,
         size,
         {},
         u"the file of the SMS database (%1) is shorter than the manifest says (%2 bytes, not "
         "%3)"_s.arg(sms, number(truncated.size()), number(size)),
         false},
        {"longer and cut off",
         false,
         truncated,
         size / 4,
         {},
         u"the file of the SMS database (%1) is longer than the manifest says (%2 bytes, not "
         "%3)"_s.arg(sms, number(truncated.size()), number(size / 4)),
         false},
        {"a log longer than its record",
         false,
         database,
         size,
         u"the file of the SMS database's write-ahead log (%1) is longer than the manifest says "
         "(%2 bytes, not %3)"_s.arg(wal, number(smsWal.size()), number(smsWal.size() - 100)),
         {},
         true},
        {"encrypted and shorter",
         true,
         database,
         size + 8192,
         {},
         u"the file of the SMS database (%1) is shorter than the manifest says"_s.arg(sms),
         false},
        // Cut at its record, the database would lose its last page and the rows on it.
        {"encrypted, longer and whole",
         true,
         database,
         size - 100,
         {},
         u"the file of the SMS database (%1) decrypts to more than the manifest says (%2 bytes, "
         "not %3)"_s.arg(sms, number(size), number(size - 100)),
         true},
        {"encrypted, longer and cut off",
         true,
         truncated,
         size / 4,
         {},
         u"the file of the SMS database (%1) decrypts to more than the manifest says (%2 bytes, "
         "not %3)"_s.arg(sms, number(truncated.size()), number(size / 4)),
         false},
        {"an encrypted log longer than its record",
         true,
         database,
         size,
         u"the file of the SMS database's write-ahead log (%1) decrypts to more than the manifest "
         "says (%2 bytes, not %3)"_s.arg(wal, number(smsWal.size()), number(smsWal.size() - 100)),
         {},
         true},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        BackupRoot root;
        const DeviceBackup written =
            root.write(u"device"_s, testCase.encrypted, [&](auto &options) {
                options.smsDatabase = testCase.stored;
                options.smsDatabaseRecordSize = testCase.recorded;
                if (testCase.walClause.isEmpty())
                    options.smsWal.reset();
            });
        if (!testCase.walClause.isEmpty()) {
            editManifest(written, [](sqlite3 *manifest) {
                editFileRecord(manifest, walPath, [](plist_t file, plist_t) {
                    plist_dict_set_item(file, "Size", plist_new_uint(smsWal.size() - 100));
                });
            });
        }
        const DeviceBackup backup = findBackups(written.folder).first();
        EXPECT_EQ(backup.problemKind, std::nullopt) << backup.problem.toStdString();
        const QString clause = testCase.clause.isEmpty() ? testCase.walClause : testCase.clause;
        const QString warning = u"In the backup of Demo iPhone (device), %1. It is read as it is "
                                "when SQLite finds the database whole."_s.arg(clause);
        // The listing reads no page of the database: it warns of any plain file alike.
        EXPECT_EQ(backup.warnings, testCase.encrypted ? QStringList() : QStringList{warning});

        const std::shared_ptr<const BackupKeys> keys =
            testCase.encrypted ? unlockBackup(backup, password) : nullptr;
        if (!testCase.whole) {
            const BackupException failure =
                thrownBy([&] { openBackupMessages(backup, keys.get()); });
            EXPECT_EQ(failure.kind(), BackupErrorKind::damaged);
            const QString damaged =
                u"The backup of Demo iPhone (device) is damaged: %1"_s.arg(clause);
            // An encrypted file too short for its record is refused before SQLite reads it.
            if (testCase.encrypted && testCase.recorded > testCase.stored.size())
                EXPECT_EQ(failure.message(), damaged + u'.');
            else
                EXPECT_TRUE(failure.message().startsWith(
                    damaged + u", and SQLite finds the database damaged ("_s))
                    << failure.message().toStdString();
            continue;
        }
        const SmsDatabaseFiles files = openSmsDatabase(backup, keys.get());
        EXPECT_EQ(files.database->size(), testCase.stored.size()) << "read whole, as it is";
        EXPECT_EQ(files.warnings, QStringList{warning});
        const MessageSource source = openBackupMessages(backup, keys.get());
        EXPECT_EQ(source.warnings(), QStringList{warning});
        EXPECT_EQ(highestRowId(source), highest);
    }
}

// A backup that did not finish is refused, once its database is found whole, until the reader
// agrees to read it anyway.
TEST(IncompleteBackups, AreRefusedUntilReadAnyway)
{
    const auto refusedUntilReadAnyway = [](bool encrypted) {
        BackupRoot root;
        const DeviceBackup backup = root.write(u"device"_s, encrypted, [](auto &options) {
            options.smsDatabase = messagesDatabase();
            options.smsWal.reset();
            options.finished = false;
        });
        ASSERT_FALSE(backup.complete);
        const std::shared_ptr<const BackupKeys> keys =
            encrypted ? unlockBackup(backup, password) : nullptr;
        const BackupException refused = thrownBy([&] { openBackupMessages(backup, keys.get()); });
        EXPECT_EQ(refused.kind(), BackupErrorKind::incomplete);
        EXPECT_EQ(refused.message(), u"The backup of Demo iPhone (device) did not finish, but its "
                                     "SMS database is whole and can be read anyway."_s);
        EXPECT_GT(highestRowId(openBackupMessages(backup, keys.get(), Incomplete::read)), 0);
    };
    for (const bool encrypted : {false, true}) {
        SCOPED_TRACE(encrypted ? "encrypted" : "plain");
        refusedUntilReadAnyway(encrypted);
    }
}

TEST(BackupsFromOtherTools, WithoutStatusListABackupIsIncompleteAndSaysWhy)
{
    BackupRoot root;
    const DeviceBackup written = root.write(u"device"_s, false, [](auto &options) {
        options.smsDatabase = messagesDatabase();
        options.smsWal.reset();
        options.writeStatusList = false;
    });
    const DeviceBackup backup = findBackups(written.folder).first();
    EXPECT_FALSE(backup.complete);
    EXPECT_EQ(backup.problemKind, std::nullopt);
    EXPECT_EQ(backup.warnings, QStringList());

    const BackupException incomplete = thrownBy([&] { openBackupMessages(backup, nullptr); });
    EXPECT_EQ(incomplete.kind(), BackupErrorKind::incomplete);
    EXPECT_EQ(incomplete.message(),
              u"The backup of Demo iPhone (device) has no Status.plist to say that it finished, "
              "but its SMS database is whole and can be read anyway."_s);
    EXPECT_GT(highestRowId(openBackupMessages(backup, nullptr, Incomplete::read)), 0);

    // Damage is put down to it as it is to a backup that did not finish.
    replaceFile(storedPath(backup, smsPath),
                messagesDatabase().left(messagesDatabase().size() / 2));
    for (const Incomplete incomplete : {Incomplete::refuse, Incomplete::read}) {
        const BackupException damaged =
            thrownBy([&] { openBackupMessages(backup, nullptr, incomplete); });
        EXPECT_EQ(damaged.kind(), BackupErrorKind::damaged);
        EXPECT_TRUE(damaged.message().endsWith(
            u"). The backup has no Status.plist to say that it finished."_s))
            << damaged.message().toStdString();
    }
    removeFile(backup, u"Manifest.db"_s);
    EXPECT_EQ(findBackups(written.folder).first().problem,
              u"The backup of Demo iPhone (device) is damaged: it has no Manifest.db. The backup "
              "has no Status.plist to say that it finished."_s);
}

} // namespace
