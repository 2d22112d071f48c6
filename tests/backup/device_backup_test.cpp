/*
 * Checks how device backups are found in a folder, described, and picked from a list. Most tests
 * write a backup or a bare folder into a temporary directory, change files in it, then call
 * findBackups on the directory or on one device folder. Faults in a backup are expected in the
 * description's problemKind and problem, while a place with no backup at all is expected to throw.
 * The chooseBackup test works on descriptions made in memory and touches no disk.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>

#include "backup/device_backup.h"
#include "backup_fixture.h"

using namespace korvis::backup;
using namespace korvis::backup::testing;
using namespace Qt::StringLiterals;

namespace {

// Three distinct times in calendar order, so sorting by lastBackup has one right answer. They
// carry no time zone and so are local time; in Central Europe the clocks went back that October
// night, and 02:30 came twice.
const QDateTime march = QDateTime(QDate(2024, 3, 30), QTime(23, 15, 7));
const QDateTime july = QDateTime(QDate(2024, 7, 1), QTime(8, 0, 0));
const QDateTime october = QDateTime(QDate(2024, 10, 27), QTime(2, 30, 0));

// The parent folder must exist already. WriteOnly replaces earlier content, and the file is closed
// when the function returns, so a search that follows sees the bytes. A failed ASSERT returns only
// from here, and the calling test goes on.
void writeFile(const QString &path, const QByteArray &bytes = "x"_ba)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(FindBackups, RootWithSeveralDevicesNewestFirst)
{
    BackupRoot root;
    // Written in the order March, October, July under ids that sort AAAA, BBBB, CCCC. The expected
    // order BBBB, CCCC, AAAA matches neither the order of writing nor that of the names, so only
    // sorting by date can give it.
    root.write(u"AAAA-old"_s, false, [](auto &options) {
        options.deviceName = u"Old phone"_s;
        options.productType = u"iPhone10,3"_s;
        options.lastBackup = march;
    });
    root.write(u"BBBB-new"_s, true, [](auto &options) {
        options.deviceName = u"Abebe\u2019s iPhone"_s;
        options.lastBackup = october;
    });
    root.write(u"CCCC-mid"_s, false, [](auto &options) {
        options.deviceName = u"Work phone"_s;
        options.lastBackup = july;
        // An unfinished backup must still be listed, with complete false and no problemKind: being
        // incomplete is a state of its own, not a fault.
        options.finished = false;
    });
    // Beside them: a folder of something else, an empty folder and a file.
    QDir(root.path()).mkpath(u"Photos/2024"_s);
    writeFile(root.path() + u"/Photos/notes.txt"_s);
    QDir(root.path()).mkdir(u"empty"_s);
    writeFile(root.path() + u"/.DS_Store"_s);

    const QList<DeviceBackup> backups = findBackups(root.path());
    // ASSERT rather than EXPECT, because the indexing below would run past a shorter list.
    ASSERT_EQ(backups.size(), 3);
    const DeviceBackup &newest = backups[0];
    EXPECT_EQ(newest.id, u"BBBB-new"_s);
    EXPECT_EQ(newest.folder, QDir(root.path()).filePath(u"BBBB-new"_s));
    EXPECT_EQ(newest.deviceName, u"Abebe\u2019s iPhone"_s);
    // The options for BBBB-new set no product type, so this value is the fixture's default;
    // AAAA-old shows one that was set.
    EXPECT_EQ(newest.productType, u"iPhone14,2"_s);
    EXPECT_EQ(newest.lastBackup, october);
    EXPECT_TRUE(newest.encrypted);
    EXPECT_TRUE(newest.complete);
    EXPECT_EQ(newest.problemKind, std::nullopt);
    // With a device name the display name is "name (id)". The ChooseBackup cases show the other
    // form, the bare id, for a backup that has no name.
    EXPECT_EQ(newest.displayName(), u"Abebe\u2019s iPhone (BBBB-new)"_s);

    EXPECT_EQ(backups[1].id, u"CCCC-mid"_s);
    EXPECT_FALSE(backups[1].complete);
    EXPECT_EQ(backups[1].problemKind, std::nullopt);
    EXPECT_EQ(backups[2].id, u"AAAA-old"_s);
    EXPECT_EQ(backups[2].productType, u"iPhone10,3"_s);
    EXPECT_EQ(backups[2].lastBackup, march);
    EXPECT_FALSE(backups[2].encrypted);
}

TEST(FindBackups, DeviceFolderIsTheOneBackup)
{
    BackupRoot root;
    root.write(u"first"_s, false);
    // The folder of one device is passed, not the root above it. The result must be that backup
    // alone, without its sibling "first".
    const DeviceBackup written = root.write(u"second"_s, false);
    const QList<DeviceBackup> backups = findBackups(written.folder);
    ASSERT_EQ(backups.size(), 1);
    EXPECT_EQ(backups.first().id, u"second"_s);
}

TEST(FindBackups, PlacesWithoutBackups)
{
    QTemporaryDir root;
    // "folder" has a child with an Info.plist of one byte and a folder inside. An Info.plist alone
    // must not make that child count as a backup.
    QDir(root.path()).mkpath(u"folder/Backup/inner"_s);
    writeFile(root.filePath(u"folder/Backup/Info.plist"_s));
    writeFile(root.filePath(u"file.txt"_s));
    QDir(root.path()).mkdir(u"empty"_s);
    const struct
    {
        QString path;
        // An existing folder in which nothing is found gives noBackupFound; a path that is missing
        // or names a plain file gives notABackup.
        BackupErrorKind kind;
    } cases[] = {
        {root.filePath(u"folder"_s), BackupErrorKind::noBackupFound},
        {root.filePath(u"empty"_s), BackupErrorKind::noBackupFound},
        {root.filePath(u"missing"_s), BackupErrorKind::notABackup},
        {root.filePath(u"file.txt"_s), BackupErrorKind::notABackup},
    };
    for (const auto &testCase : cases) {
        const BackupException failure = thrownBy([&] { findBackups(testCase.path); });
        EXPECT_EQ(failure.kind(), testCase.kind) << testCase.path.toStdString();
        // The message must name the path that was searched, so the user can see which place was
        // meant.
        EXPECT_TRUE(failure.message().contains(testCase.path)) << failure.message().toStdString();
    }
}

TEST(FindBackups, PropertyListsInXmlOrBinaryReadAlike)
{
    BackupRoot root;
    const DeviceBackup written = root.write(u"device"_s, true, [](auto &options) {
        options.deviceName = u"Phone \u00e9"_s;
        options.lastBackup = march;
    });
    // The writer makes Info.plist XML and the others binary; here each takes the other form.
    editPlistFile(written, u"Info.plist"_s, {}, false);
    // The last argument picks the form written: true gives XML, false binary. The empty edit
    // leaves the values alone, so only the encoding differs from what the fixture wrote.
    editPlistFile(written, u"Manifest.plist"_s, {}, true);
    editPlistFile(written, u"Status.plist"_s, {}, true);
    // Proves that the forms really were swapped. Without these two checks the test could pass on
    // files still in their first form.
    EXPECT_TRUE(fileBytes(QDir(written.folder).filePath(u"Info.plist"_s)).startsWith("bplist"));
    EXPECT_TRUE(fileBytes(QDir(written.folder).filePath(u"Manifest.plist"_s)).startsWith("<?xml"));

    const DeviceBackup backup = findBackups(written.folder).first();
    EXPECT_EQ(backup.deviceName, u"Phone \u00e9"_s);
    EXPECT_EQ(backup.lastBackup, march);
    EXPECT_TRUE(backup.encrypted);
    EXPECT_TRUE(backup.complete);
    // Goes past the description: reading the encrypted backup needs the keys in the rewritten
    // Manifest.plist, and the SMS database must come out byte for byte the same.
    const SmsDatabaseFiles files = readBackup(written.folder);
    EXPECT_EQ(readContent(*files.database, 0, smsDatabase.size()), smsDatabase);
}

TEST(FindBackups, ProblemsFoundWithoutAPassword)
{
    const struct
    {
        const char *name;
        // A std::function, since each lambda below has a type of its own and the array needs a
        // single one.
        std::function<void(const QDir &)> change;
        BackupErrorKind kind;
        const char *says;
    } cases[] = {
        {"older layout",
         [](const QDir &folder) {
             // Manifest.db is taken away as well, so only the older manifest is left. The same
             // loss without a Manifest.mbdb, in the next case, must be reported as damaged instead
             // of unsupportedLayout.
             QFile::remove(folder.filePath(u"Manifest.db"_s));
             // The _ba literal keeps the closing zero byte, so six bytes are written; a plain C
             // string would end after five.
             writeFile(folder.filePath(u"Manifest.mbdb"_s), "mbdb\x05\x00"_ba);
         },
         BackupErrorKind::unsupportedLayout, "Manifest.mbdb"},
        {"no Manifest.db",
         [](const QDir &folder) { QFile::remove(folder.filePath(u"Manifest.db"_s)); },
         BackupErrorKind::damaged, "no Manifest.db"},
        {"no Manifest.plist, which holds the keys",
         [](const QDir &folder) { QFile::remove(folder.filePath(u"Manifest.plist"_s)); },
         BackupErrorKind::damaged, "without its Manifest.plist, which holds its keys"},
        {"Manifest.plist that is not one",
         [](const QDir &folder) { writeFile(folder.filePath(u"Manifest.plist"_s), "<plist"_ba); },
         BackupErrorKind::damaged, "Manifest.plist is not a property list"},
    };
    for (const auto &testCase : cases) {
        // A new root for each case, so that one case's change can't carry over into the next.
        BackupRoot root;
        const DeviceBackup written = root.write(u"device"_s, true);
        testCase.change(QDir(written.folder));
        // The search must not throw here: the backup is still listed, with its fault recorded. An
        // empty list would break first().
        const DeviceBackup backup = findBackups(written.folder).first();
        EXPECT_EQ(backup.problemKind, testCase.kind) << testCase.name;
        EXPECT_TRUE(backup.problem.contains(QString::fromUtf8(testCase.says)))
            << testCase.name << ": " << backup.problem.toStdString();
        // Neither the unlock nor the reader gets further.
        for (const auto &step : std::initializer_list<std::function<void()>>{
                 [&] { unlockBackup(backup, password); },
                 [&] { openSmsDatabase(backup, nullptr); }}) {
            const BackupException failure = thrownBy(step);
            EXPECT_EQ(failure.kind(), testCase.kind) << testCase.name;
            // Both steps must fail with exactly the text already stored in the description, so the
            // user reads the same explanation wherever the fault comes up.
            EXPECT_EQ(failure.message(), backup.problem) << testCase.name;
        }
    }
}

TEST(FindBackups, OlderLayoutAloneIsStillABackup)
{
    QTemporaryDir root;
    QDir(root.path()).mkdir(u"legacy"_s);
    // The older manifest is the only file in the folder. It is enough for the folder to be listed,
    // while the name stays empty and the date invalid, as there is nothing to read them from.
    writeFile(root.filePath(u"legacy/Manifest.mbdb"_s), "mbdb\x05\x00"_ba);
    const QList<DeviceBackup> backups = findBackups(root.path());
    ASSERT_EQ(backups.size(), 1);
    EXPECT_EQ(backups.first().problemKind, BackupErrorKind::unsupportedLayout);
    EXPECT_EQ(backups.first().deviceName, QString());
    EXPECT_FALSE(backups.first().lastBackup.isValid());
}

DeviceBackup named(const QString &id, const QString &name)
{
    // Sets just the id and the name, which is all the cases below need; the other fields keep
    // their defaults.
    DeviceBackup backup;
    backup.id = id;
    backup.deviceName = name;
    return backup;
}

// A choice matches an id or a device name without regard to case, and must lead to one backup. No
// choice among several, a name that two share, and a name that none has are all ambiguousDevice,
// with a message that lists backups to pick from.
TEST(ChooseBackup, ByIdOrNameElseAmbiguous)
{
    const QList<DeviceBackup> backups = {named(u"00008110-AAAA"_s, u"Abebe\u2019s iPhone"_s),
                                         named(u"00008110-BBBB"_s, u"Work phone"_s),
                                         named(u"00008110-CCCC"_s, u"Work phone"_s),
                                         named(u"00008110-DDDD"_s, QString())};
    const struct
    {
        QString choice;
        QString chosenId; // empty: ambiguous
        // Texts that must occur in the message. For "Nokia" these include the unknown choice
        // itself. Further entries in the message would not fail the test.
        QStringList listed;
    } cases[] = {
        {u"00008110-bbbb"_s, u"00008110-BBBB"_s},
        {u"00008110-DDDD"_s, u"00008110-DDDD"_s},
        {u"ABEBE\u2019S IPHONE"_s, u"00008110-AAAA"_s},
        {QString(),
         {},
         {u"Abebe\u2019s iPhone (00008110-AAAA)"_s, u"Work phone (00008110-BBBB)"_s,
          u"00008110-DDDD"_s}},
        {u"work phone"_s, {}, {u"Work phone (00008110-BBBB)"_s, u"Work phone (00008110-CCCC)"_s}},
        {u"Nokia"_s, {}, {u"Nokia"_s, u"Work phone (00008110-CCCC)"_s, u"00008110-DDDD"_s}},
    };
    for (const auto &testCase : cases) {
        if (!testCase.chosenId.isEmpty()) {
            EXPECT_EQ(chooseBackup(backups, testCase.choice).id, testCase.chosenId);
            continue;
        }
        const BackupException failure = thrownBy([&] { chooseBackup(backups, testCase.choice); });
        EXPECT_EQ(failure.kind(), BackupErrorKind::ambiguousDevice)
            << testCase.choice.toStdString();
        for (const QString &listed : testCase.listed)
            EXPECT_TRUE(failure.message().contains(listed)) << failure.message().toStdString();
    }
    // With a single backup no choice is needed. With none the error is noBackupFound, not
    // ambiguousDevice.
    EXPECT_EQ(chooseBackup({backups[1]}, QString()).id, u"00008110-BBBB"_s);
    EXPECT_EQ(thrownBy([] { chooseBackup({}, QString()); }).kind(), BackupErrorKind::noBackupFound);
}

} // namespace
