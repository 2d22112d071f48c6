#include <optional>

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTime>

#include "../backup/backup_fixture.h"
#include "app/backup_list.h"

using namespace korvis;
using namespace korvis::backup;
using namespace korvis::backup::testing;
using namespace Qt::StringLiterals;

namespace {

QStringList idsOf(const BackupList &list)
{
    QStringList ids;
    for (const DeviceBackup &backup : list.backups)
        ids.append(backup.id);
    return ids;
}

// Two phones in one root: "older" made in 2023, "newer" in 2025.
class BackupListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        older = root.write(u"older"_s, false, [](auto &options) {
            options.deviceName = u"Old iPhone"_s;
            options.lastBackup = QDateTime(QDate(2023, 11, 2), QTime(21, 0));
        });
        newer = root.write(u"newer"_s, false, [](auto &options) {
            options.deviceName = u"Work iPhone"_s;
            options.lastBackup = QDateTime(QDate(2025, 3, 10), QTime(8, 30));
        });
    }

    BackupRoot root;
    DeviceBackup older;
    DeviceBackup newer;
};

} // namespace

// A chosen folder is often the root again, one of its device folders or a link to either: each
// backup is listed once, by the path that reached it first, and all of them by date.
TEST_F(BackupListTest, ListsEachBackupOnceNewestFirstWhateverPathReachesIt)
{
    QTemporaryDir elsewhere;
    const QString link = elsewhere.filePath(u"link-to-root"_s);
    ASSERT_TRUE(QFile::link(root.path(), link));
    const QString missing = elsewhere.filePath(u"missing"_s);
    BackupRoot copied;
    copied.write(u"newest"_s, false, [](auto &options) {
        options.lastBackup = QDateTime(QDate(2025, 6, 1), QTime(9, 0));
    });

    const BackupList list =
        listBackups({root.path()}, {link, older.folder, copied.path(), missing});
    EXPECT_EQ(idsOf(list), (QStringList{u"newest"_s, u"newer"_s, u"older"_s}));
    EXPECT_EQ(list.backups[1].folder, newer.folder);
    ASSERT_EQ(list.notes.size(), 1) << "only the named folder that does not exist is noted";
    EXPECT_EQ(list.notes.first(), thrownBy([&] { findBackups(missing); }).message());

    const std::optional<DeviceBackup> throughLink = list.find(QDir(link).filePath(u"older"_s));
    ASSERT_TRUE(throughLink);
    EXPECT_EQ(throughLink->folder, older.folder);
    EXPECT_FALSE(list.find(missing));

    const BackupList fromMissingRoot = listBackups({missing}, {});
    EXPECT_TRUE(fromMissingRoot.backups.isEmpty());
    EXPECT_TRUE(fromMissingRoot.notes.isEmpty()) << "a root that is not there is passed over";
}

TEST_F(BackupListTest, TheStartingBackupIsTheOneNamedOrTheFoldersOnlyOne)
{
    const BackupList list = listBackups({root.path()}, {});
    const struct
    {
        const char *what;
        std::optional<QString> folder;
        QString device;
        std::optional<QString> selected;
    } cases[] = {
        {"nothing asked for", std::nullopt, {}, std::nullopt},
        {"a folder of two backups", root.path(), {}, std::nullopt},
        {"a device folder", older.folder, {}, older.folder},
        {"a device by name, ignoring case", std::nullopt, u"work iphone"_s, newer.folder},
        {"a device by id in a folder", root.path(), u"older"_s, older.folder},
        {"a folder that cannot be read", root.path() + u"/missing"_s, u"older"_s, std::nullopt},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.what);
        EXPECT_EQ(startingBackup(list, testCase.folder, testCase.device), testCase.selected);
    }
    EXPECT_EQ(thrownBy([&] { startingBackup(list, root.path(), u"Nokia"_s); }).kind(),
              BackupErrorKind::ambiguousDevice);
}
