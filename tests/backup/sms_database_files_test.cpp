#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include "app/backup_messages.h"
#include "backup/sms_database_files.h"
#include "backup_fixture.h"

using namespace korvis;
using namespace korvis::backup;
using namespace korvis::backup::testing;
using namespace Qt::StringLiterals;

namespace {

struct ReadRange
{
    qint64 offset;
    qint64 length;
};

// Ranges that start and end inside cipher blocks and pages, cross them, and reach both ends.
std::vector<ReadRange> rangesOf(qint64 size)
{
    // Cipher blocks are 16 bytes and pages 4096. The range at 2 * 4096 - 7 takes 7 bytes of one
    // page, the whole next page and 7 bytes of the one after. `size` has to be at least 12,295 for
    // that range to fit. A length of 0 is a valid read.
    return {{0, size},         {0, 1},
            {15, 2},           {16, 16},
            {17, 31},          {4095, 3},
            {4096, 4096},      {2 * 4096 - 7, 4096 + 14},
            {1, size - 1},     {size - 1, 1},
            {size - 17, 17},   {size - 16, 16},
            {size / 2 + 3, 0}, {5, qMin<qint64>(70'000, size - 5)}};
}

void expectSameBytes(const DatabaseContent &content, const QByteArray &expected)
{
    // A failed ASSERT ends this helper but not the test that called it.
    ASSERT_EQ(content.size(), expected.size());
    for (const ReadRange &range : rangesOf(expected.size())) {
        EXPECT_EQ(readContent(content, range.offset, range.length),
                  expected.mid(range.offset, range.length))
            << "offset " << range.offset << " length " << range.length;
    }
    QByteArray beyond(2, '\0');
    // The first of these two bytes exists, the second does not: such a read is refused as a whole
    // instead of being cut short.
    EXPECT_FALSE(content.read(expected.size() - 1, beyond.data(), 2));
    EXPECT_FALSE(content.read(-1, beyond.data(), 1));
}

class SmsDatabaseFilesTest : public ::testing::TestWithParam<bool>
{
protected:
    bool encrypted() const { return GetParam(); }
    DeviceBackup write(const std::function<void(BackupWriterOptions &)> &adjust = {})
    {
        // `adjust` changes the writer's options before anything is written; left empty, the
        // defaults hold.
        return m_root.write(u"00008110-000A1C2E3F40801E"_s, encrypted(), adjust);
    }

    BackupRoot m_root;
};

// Names the two runs Encrypted and Plain instead of by number, so a failing test shows its layout.
INSTANTIATE_TEST_SUITE_P(Layouts, SmsDatabaseFilesTest, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "Encrypted" : "Plain"; });

TEST_P(SmsDatabaseFilesTest, ContentsGiveBackTheBytesThatWentIn)
{
    const DeviceBackup backup = write();
    // Guards against a run that is named encrypted but tests a plain backup.
    ASSERT_EQ(backup.encrypted, encrypted());
    const SmsDatabaseFiles files = readBackup(backup.folder);
    ASSERT_TRUE(files.database && files.wal);
    expectSameBytes(*files.database, smsDatabase);
    expectSameBytes(*files.wal, smsWal);
}

TEST_P(SmsDatabaseFilesTest, DatabaseOfAnyLengthWithoutLog)
{
    // Around one cipher block and just past one page, where padding and the last partial page are
    // easiest to get wrong. A 16-byte database, for one, is stored with a whole block of padding.
    for (const qsizetype size : {1, 15, 16, 17, 4096 + 1}) {
        const QByteArray database = patternBytes(size, quint32(size));
        BackupRoot root;
        const DeviceBackup backup = root.write(u"device"_s, encrypted(), [&](auto &options) {
            options.smsDatabase = database;
            // Resetting leaves the log out altogether, unlike the empty log in the next test.
            options.smsWal.reset();
        });
        const SmsDatabaseFiles files = readBackup(backup.folder);
        ASSERT_TRUE(files.database) << size;
        EXPECT_EQ(readContent(*files.database, 0, size), database) << size;
        EXPECT_EQ(files.wal, nullptr) << size;
    }
}

TEST_P(SmsDatabaseFilesTest, AnEmptyLogIsNone)
{
    // A log that is present but holds no bytes must look to callers like one that is absent.
    const DeviceBackup backup = write([](auto &options) { options.smsWal = QByteArray(); });
    EXPECT_EQ(readBackup(backup.folder).wal, nullptr);
}

TEST_P(SmsDatabaseFilesTest, ThreadsReadAtOnce)
{
    const SmsDatabaseFiles files = readBackup(write().folder);
    std::vector<std::thread> threads;
    // Each thread counts in its own element, so the counters need no lock. The results are
    // compared only after all threads have been joined.
    std::vector<int> mismatches(4, 0);
    for (int thread = 0; thread < 4; ++thread) {
        // The loop variable is copied, as it changes while the thread runs. The rest is held by
        // reference and outlives the threads because they are joined below.
        threads.emplace_back([&, thread] {
            // Seeded with the thread's number, so each thread reads its own ranges and every run
            // repeats them.
            QRandomGenerator generator{quint32(thread)};
            for (int read = 0; read < 300; ++read) {
                const qint64 offset = generator.bounded(smsDatabase.size());
                // The upper bound is exclusive, hence the + 1: lengths go from 0 up to the end of
                // the database and never past it.
                const qint64 length = generator.bounded(smsDatabase.size() - offset + 1);
                if (readContent(*files.database, offset, length) != smsDatabase.mid(offset, length))
                    ++mismatches[std::size_t(thread)];
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

TEST_P(SmsDatabaseFilesTest, NoSmsRecordSaysWhy)
{
    const DeviceBackup backup = write([](auto &options) {
        // Clearing the database here leads to noSmsDatabase. A record that exists with a Size of 0
        // is another case with another kind, see EmptySmsDatabase.
        options.smsDatabase.clear();
        options.smsWal.reset();
    });
    const BackupException failure = thrownBy([&] { readBackup(backup.folder); });
    EXPECT_EQ(failure.kind(), BackupErrorKind::noSmsDatabase);
    EXPECT_TRUE(failure.message().contains(u"iCloud"_s)) << failure.message().toStdString();
    EXPECT_TRUE(failure.message().contains(backup.displayName()))
        << failure.message().toStdString();
}

// The phone may leave its manifest marked for a write-ahead log; the file is whole without it.
TEST_P(SmsDatabaseFilesTest, ManifestMarkedForAWriteAheadLog)
{
    const DeviceBackup backup = write();
    // Bytes 18 and 19 of an SQLite header are the write and read versions; 2 in both marks a
    // write-ahead log. Opening such a file the usual way looks for companion files beside it.
    editManifestImage(backup, [](QByteArray &image) {
        image[18] = 2;
        image[19] = 2;
    });
    const SmsDatabaseFiles files = readBackup(backup.folder);
    EXPECT_EQ(readContent(*files.database, 0, smsDatabase.size()), smsDatabase);
}

TEST_P(SmsDatabaseFilesTest, EmptySmsDatabase)
{
    const DeviceBackup backup = write();
    editManifest(backup, [](sqlite3 *manifest) {
        editFileRecord(manifest, smsPath, [](plist_t file, plist_t) {
            // The record's Size alone says that the database is empty.
            plist_dict_set_item(file, "Size", plist_new_uint(0));
        });
    });
    // In the encrypted run the stored file keeps its blocks, so the result must come from the
    // record and not from the length of the file.
    if (!encrypted())
        replaceFile(storedPath(backup, smsPath), {});
    EXPECT_EQ(thrownBy([&] { readBackup(backup.folder); }).kind(),
              BackupErrorKind::emptySmsDatabase);
}

TEST_P(SmsDatabaseFilesTest, EncryptedBackupNeedsKeys)
{
    const DeviceBackup backup = write();
    // Without encryption, null keys are fine.
    if (!encrypted()) {
        EXPECT_TRUE(openSmsDatabase(backup, nullptr).database);
        return;
    }
    const BackupException failure = thrownBy([&] { openSmsDatabase(backup, nullptr); });
    EXPECT_EQ(failure.kind(), BackupErrorKind::passwordNeeded);
    EXPECT_TRUE(failure.message().contains(u"password"_s)) << failure.message().toStdString();
}

// Whether an incomplete backup is read at all is asked above, once SQLite has found its
// database whole: its files are read as any backup's.
TEST_P(SmsDatabaseFilesTest, IncompleteBackupWithAWholeSmsDatabase)
{
    const DeviceBackup backup = write([](auto &options) { options.finished = false; });
    EXPECT_FALSE(backup.complete);
    const SmsDatabaseFiles files = readBackup(backup.folder);
    ASSERT_TRUE(files.database && files.wal);
    EXPECT_EQ(readContent(*files.database, 0, smsDatabase.size()), smsDatabase);
    EXPECT_EQ(readContent(*files.wal, 0, smsWal.size()), smsWal);
}

TEST_P(SmsDatabaseFilesTest, IncompleteBackupWithoutAWholeSmsDatabase)
{
    const DeviceBackup backup = write([](auto &options) { options.finished = false; });
    ASSERT_TRUE(QFile::remove(storedPath(backup, walPath)));
    const BackupException failure = thrownBy([&] { readBackup(backup.folder); });
    EXPECT_EQ(failure.kind(), BackupErrorKind::damaged);
    EXPECT_TRUE(failure.message().contains(u"missing"_s)) << failure.message().toStdString();
    EXPECT_TRUE(failure.message().contains(u"did not finish"_s)) << failure.message().toStdString();
}

// What the reader is told of a damaged backup: the opening of its messages, which also has
// SQLite vouch for a stored file of another length than its record's.
MessageSource openMessages(const QString &folder)
{
    const DeviceBackup backup = findBackups(folder).first();
    const std::shared_ptr<const BackupKeys> keys =
        backup.encrypted ? unlockBackup(backup, password) : nullptr;
    return openBackupMessages(backup, keys.get());
}

struct DamageCase
{
    const char *name;
    std::function<void(const DeviceBackup &)> damage;
    const char *says; // words of the message that name what is wrong
    // Set for damage that only encryption can notice, such as bad padding or a missing key; the
    // plain run skips these.
    bool encryptedOnly = false;
    BackupErrorKind kind = BackupErrorKind::damaged;
};

void flipByte(const QString &path, qsizetype offset)
{
    QByteArray bytes = fileBytes(path);
    // A negative offset counts from the end: -17 is the last byte of the block before the last. In
    // CBC the same bit then flips in the last plain byte, so a padding length of 1 to 16 becomes
    // 33 to 48.
    bytes[offset < 0 ? bytes.size() + offset : offset] ^= 0x20;
    replaceFile(path, bytes);
}

void cutFile(const QString &path, qsizetype bytesOff)
{
    replaceFile(path, fileBytes(path).chopped(bytesOff));
}

// Only the record changes; the stored file keeps its name. The identifier goes into the SQL text
// as it is, so it must hold no quote.
void setSmsFileId(const DeviceBackup &backup, const QString &fileId)
{
    editManifest(backup, [&](sqlite3 *manifest) {
        executeSql(manifest, u"UPDATE Files SET fileID = '%1' WHERE relativePath = '%2'"_s.arg(
                                 fileId, smsPath));
    });
}

// `file` is the record's own dictionary, `objects` the archive's table that its uids point into.
// Edits to either are made on the nodes in place.
void editSmsRecord(const DeviceBackup &backup,
                   const std::function<void(plist_t file, plist_t objects)> &edit)
{
    editManifest(backup, [&](sqlite3 *manifest) { editFileRecord(manifest, smsPath, edit); });
}

// The wrapped key of the SMS database's record, to be changed in place.
void editSmsKey(const DeviceBackup &backup, const std::function<void(QByteArray &)> &edit)
{
    editSmsRecord(backup, [&](plist_t file, plist_t objects) {
        uint64_t index = 0;
        // EncryptionKey holds no bytes itself but a uid, the index of the object in `objects`
        // whose NS.data is the wrapped key.
        plist_get_uid_val(plist_dict_get_item(file, "EncryptionKey"), &index);
        plist_t key = plist_array_get_item(objects, uint32_t(index));
        uint64_t length = 0;
        const char *bytes = plist_get_data_ptr(plist_dict_get_item(key, "NS.data"), &length);
        // Edits a copy, since setting NS.data below frees the node that `bytes` points into.
        QByteArray value(bytes, qsizetype(length));
        edit(value);
        plist_dict_set_item(key, "NS.data",
                            plist_new_data(value.constData(), uint64_t(value.size())));
    });
}

TEST_P(SmsDatabaseFilesTest, DamageIsNamed)
{
    const DamageCase cases[] = {
        {"stored file missing",
         [](const auto &backup) { QFile::remove(storedPath(backup, smsPath)); }, "is missing"},
        {"stored file shorter than its size",
         [](const auto &backup) { cutFile(storedPath(backup, smsPath), 16); }, "shorter"},
        {"record size beyond the stored bytes",
         [](const auto &backup) {
             editSmsRecord(backup, [](plist_t file, plist_t) {
                 plist_dict_set_item(file, "Size", plist_new_uint(smsDatabase.size() + 1));
             });
         },
         "shorter"},
        {"identifier that climbs out of the folder",
         [](const auto &backup) { setSmsFileId(backup, u"../../"_s + fileIdOf(smsPath).left(34)); },
         "40 hexadecimal digits"},
        {"identifier that names another file",
         [](const auto &backup) { setSmsFileId(backup, u"../../../../../../etc/passwd"_s); },
         "40 hexadecimal digits"},
        {"record that is not an archive",
         [](const auto &backup) {
             editManifest(backup, [](sqlite3 *manifest) {
                 executeSql(manifest, u"UPDATE Files SET file = x'00ff' WHERE relativePath = "
                                      "'%1'"_s.arg(smsPath));
             });
         },
         "not an archived file record"},
        {"Manifest.db missing",
         [](const auto &backup) { QFile::remove(QDir(backup.folder).filePath(u"Manifest.db"_s)); },
         "no Manifest.db"},
        {"Manifest.db that is not a database",
         [](const auto &backup) {
             replaceFile(QDir(backup.folder).filePath(u"Manifest.db"_s), patternBytes(8192, 5));
         },
         "Manifest.db"},
        {"stored file not a whole number of blocks",
         [](const auto &backup) { cutFile(storedPath(backup, smsPath), 3); }, "whole number", true},
        {"stored file with bad padding",
         // The block before the last one decides the last block's plain bytes: its last byte
         // becomes the padding length, now out of range.
         [](const auto &backup) { flipByte(storedPath(backup, smsPath), -17); }, "padding", true},
        {"record without its key",
         [](const auto &backup) {
             editSmsRecord(backup, [](plist_t file, plist_t) {
                 plist_dict_remove_item(file, "EncryptionKey");
             });
         },
         "no encryption key", true},
        {"record without its size",
         [](const auto &backup) {
             editSmsRecord(backup,
                           [](plist_t file, plist_t) { plist_dict_remove_item(file, "Size"); });
         },
         "no size", true},
        {"record key that does not unwrap",
         [](const auto &backup) { editSmsKey(backup, [](QByteArray &key) { key[9] ^= 1; }); },
         "does not unwrap", true},
        {"record key of a class the keybag lacks",
         [](const auto &backup) { editSmsKey(backup, [](QByteArray &key) { key[0] = 40; }); },
         "protection class 40", true},
        {"Manifest.db not a whole number of blocks",
         [](const auto &backup) { cutFile(QDir(backup.folder).filePath(u"Manifest.db"_s), 5); },
         "Manifest.db does not decrypt", true},
        {"Manifest.db that decrypts to something else",
         [](const auto &backup) { flipByte(QDir(backup.folder).filePath(u"Manifest.db"_s), 3); },
         "Manifest.db does not decrypt", true},
    };
    for (const DamageCase &damage : cases) {
        if (damage.encryptedOnly && !encrypted())
            continue;
        BackupRoot root;
        const DeviceBackup backup = root.write(u"device"_s, encrypted());
        damage.damage(backup);
        const BackupException failure = thrownBy([&] { openMessages(backup.folder); });
        EXPECT_EQ(failure.kind(), damage.kind) << damage.name;
        EXPECT_TRUE(failure.message().contains(QString::fromUtf8(damage.says)))
            << damage.name << ": " << failure.message().toStdString();
        EXPECT_TRUE(failure.message().startsWith(u"The backup of Demo iPhone (device)"_s))
            << damage.name << ": " << failure.message().toStdString();
    }
}

TEST_P(SmsDatabaseFilesTest, UnreadableStoredFileIsDenied)
{
    const DeviceBackup backup = write();
    QFile file(storedPath(backup, smsPath));
    ASSERT_TRUE(file.setPermissions(QFileDevice::Permissions()));
    // Root can open the file whatever its permissions are, and then there is no denial to test.
    if (file.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "file permissions do not deny this user (running as root?)";
    const BackupException failure = thrownBy([&] { readBackup(backup.folder); });
    EXPECT_EQ(failure.kind(), BackupErrorKind::denied);
    // The identifier is the file's name on disk, so the message tells which file to look at.
    EXPECT_TRUE(failure.message().contains(fileIdOf(smsPath))) << failure.message().toStdString();
}

// Every file and folder under `root` with its bytes and modification time.
QMap<QString, QPair<QByteArray, qint64>> snapshot(const QString &root)
{
    QMap<QString, QPair<QByteArray, qint64>> entries;
    // Hidden entries are included, so a leftover dot file would show. Folders count as well:
    // adding or removing a file changes its folder's modification time even if the file is gone
    // again by the second snapshot.
    QDirIterator iterator(root,
                          QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                          QDirIterator::Subdirectories);
    while (iterator.hasNext()) {
        const QString path = iterator.next();
        const QFileInfo info(path);
        // Folders have no bytes of their own and are compared by time alone.
        entries.insert(path, {info.isFile() ? fileBytes(path) : QByteArray(),
                              info.lastModified().toMSecsSinceEpoch()});
    }
    return entries;
}

TEST_P(SmsDatabaseFilesTest, ReadingChangesNothingInTheBackup)
{
    const DeviceBackup written = write();
    const auto before = snapshot(m_root.path());
    {
        // Goes through finding, unlocking and opening one by one. In the plain run the password is
        // not needed and must do no harm.
        const DeviceBackup backup = findBackups(m_root.path()).first();
        const std::shared_ptr<const BackupKeys> keys = unlockBackup(backup, password);
        const SmsDatabaseFiles files = openSmsDatabase(backup, keys.get());
        EXPECT_EQ(readContent(*files.database, 0, smsDatabase.size()), smsDatabase);
        EXPECT_EQ(readContent(*files.wal, 0, smsWal.size()), smsWal);
    }
    // Taken after the scope above has closed, so whatever the readers do on closing is covered
    // too.
    EXPECT_EQ(snapshot(m_root.path()), before);
}

} // namespace
