/*
 * Checks that a backup with oversized, deeply nested, self-repeating or linked files ends in a
 * clear "damaged" result that names the file. Each case writes a sound backup, damages one thing
 * in it and compares the end of the message. Faults in the files that findBackups looks at are
 * expected in the description it returns; faults found only on the way to the SMS database are
 * expected as an exception from readBackup. The damaged property lists are built in memory by the
 * helpers of hostile_lists.h.
 */
#include <functional>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "backup/device_backup.h"
#include "backup_fixture.h"
#include "hostile_lists.h"

using namespace korvis::backup;
using namespace korvis::backup::testing;
using namespace Qt::StringLiterals;

namespace {

// A file of the backup grown to `size` without a byte written: only its length is large.
void growSparse(const DeviceBackup &backup, const QString &name, qint64 size)
{
    // The file need not be opened: resize then works on the path. The bytes already there stay at
    // the front, so the start still looks right and only the length is wrong.
    QFile file(QDir(backup.folder).filePath(name));
    ASSERT_TRUE(file.resize(size)) << name.toStdString();
}

// The backup's `name` moved to `outside` and a link to it put in its place.
void replaceWithLink(const DeviceBackup &backup, const QString &name, const QTemporaryDir &outside)
{
    const QString inside = QDir(backup.folder).filePath(name);
    // Only the last part of `name` is kept, as the target lies directly in `outside`. That
    // directory must outlive every use of the backup, or the link points to nothing.
    const QString moved = outside.filePath(QFileInfo(name).fileName());
    // The move must come first: QFile::link fails when something already has the link's name.
    ASSERT_TRUE(QDir().rename(inside, moved)) << name.toStdString();
    ASSERT_TRUE(QFile::link(moved, inside)) << name.toStdString();
}

// Puts `record` in the `file` column of the manifest row for the SMS database. The row itself
// stays, so a reader still finds the database and then meets the changed record.
void setFileRecord(const DeviceBackup &backup, const QByteArray &record)
{
    editManifest(backup, [&](sqlite3 *connection) {
        sqlite3_stmt *prepared = nullptr;
        sqlite3_prepare_v2(connection, "UPDATE Files SET file = ?1 WHERE relativePath = ?2", -1,
                           &prepared, nullptr);
        const korvis::SqliteStatement update(prepared);
        // A named variable because SQLITE_STATIC tells SQLite not to copy the bytes. Both
        // `pathText` and `record` must stay alive until the step below has run.
        const QByteArray pathText = smsPath.toUtf8();
        sqlite3_bind_blob(prepared, 1, record.constData(), int(record.size()), SQLITE_STATIC);
        sqlite3_bind_text(prepared, 2, pathText.constData(), int(pathText.size()), SQLITE_STATIC);
        // An UPDATE ends in SQLITE_DONE. A failed prepare is caught here too, since stepping a
        // null statement returns SQLITE_MISUSE.
        if (sqlite3_step(prepared) != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(connection));
    });
}

// Ends of clauses, to be put after the name of a file or record. They have no full stop because
// the checks add it.
const QString tooDeep = u"is nested deeper than any backup\u2019s (more than 64 levels)"_s;
const QString throughLink = u"is reached through a link, which a backup never holds"_s;

struct HostileCase
{
    const char *name;
    // The second parameter is a directory beside the backup, used by the link cases; the other
    // cases ignore it.
    std::function<void(const DeviceBackup &, const QTemporaryDir &outside)> damage;
    QString clause; // what follows "is damaged: "
};

// A list the description reads, damaged in a way that libplist or a whole read could not
// survive, or reached through a link: the backup is listed as damaged, naming the file.
TEST(HostileBackup, ListedDamagedNamingTheFile)
{
    const HostileCase cases[] = {
        {"Info.plist nested in XML",
         [](const DeviceBackup &backup, const QTemporaryDir &) {
             // 500 levels against a limit of 64, so the list is far past the edge. The exact edge,
             // 64 against 65, is tested with PropertyList itself.
             replaceFile(QDir(backup.folder).filePath(u"Info.plist"_s), nestedXmlList(500));
         },
         u"its Info.plist "_s + tooDeep},
        {"Info.plist nested in binary",
         [](const DeviceBackup &backup, const QTemporaryDir &) {
             replaceFile(QDir(backup.folder).filePath(u"Info.plist"_s), nestedBinaryList(500));
         },
         u"its Info.plist "_s + tooDeep},
        {"Manifest.plist nested in binary",
         [](const DeviceBackup &backup, const QTemporaryDir &) {
             replaceFile(QDir(backup.folder).filePath(u"Manifest.plist"_s), nestedBinaryList(500));
         },
         u"its Manifest.plist "_s + tooDeep},
        {"a sparse Info.plist of 5 GiB",
         [](const DeviceBackup &backup, const QTemporaryDir &) {
             // 5 * 2^30 = 5,368,709,120 bytes, the figure in the message. The qint64 is needed
             // because the product does not fit in a 32-bit int.
             growSparse(backup, u"Info.plist"_s, qint64(5) << 30);
         },
         u"its Info.plist is larger than any backup\u2019s (5,368,709,120 bytes, at most 32 MiB)"_s},
        {"a sparse Status.plist of 5 GiB",
         [](const DeviceBackup &backup, const QTemporaryDir &) {
             growSparse(backup, u"Status.plist"_s, qint64(5) << 30);
         },
         u"its Status.plist is larger than any backup\u2019s (5,368,709,120 bytes, at most 32 "
         "MiB)"_s},
        {"Info.plist as a link",
         [](const DeviceBackup &backup, const QTemporaryDir &outside) {
             // The content behind the link is intact, so the link alone must be the reason for the
             // refusal.
             replaceWithLink(backup, u"Info.plist"_s, outside);
         },
         u"its Info.plist "_s + throughLink},
        {"Manifest.db as a link",
         [](const DeviceBackup &backup, const QTemporaryDir &outside) {
             replaceWithLink(backup, u"Manifest.db"_s, outside);
         },
         u"its Manifest.db "_s + throughLink},
    };
    for (const HostileCase &hostile : cases) {
        BackupRoot root;
        const QTemporaryDir outside;
        const DeviceBackup written = root.write(u"hostile"_s, false);
        hostile.damage(written, outside);
        // The description is still returned, not an exception, so a user sees the damaged backup
        // in the list.
        const DeviceBackup listed = findBackups(written.folder).first();
        EXPECT_EQ(listed.problemKind, BackupErrorKind::damaged) << hostile.name;
        // Compares the whole end of the text, full stop included. Only the part before " is
        // damaged: ", which names the backup, is left open.
        EXPECT_TRUE(listed.problem.endsWith(u" is damaged: "_s + hostile.clause + u'.'))
            << hostile.name << ": " << listed.problem.toStdString();
    }
}

// What only a read of the SMS database finds: its manifest record, the encrypted manifest
// read whole, the folder that holds its file. Each ends in a damaged backup, in both layouts
// where both have it.
TEST(HostileBackup, ReadRefusedNamingTheFile)
{
    const HostileCase cases[] = {
        {"a file record nested in binary",
         [](const DeviceBackup &backup, const QTemporaryDir &) {
             setFileRecord(backup, nestedBinaryList(500));
         },
         u"the manifest\u2019s record of the SMS database "_s + tooDeep},
        {"a file record copying out 2^20 times 64 bytes",
         [](const DeviceBackup &backup, const QTemporaryDir &) {
             // 20 arrays that each hold the next twice give 2^20 copies of 64 bytes, or 64 MiB,
             // from a list of only 292 bytes. A limit on the stored size alone would let it
             // through, so the copied-out size has to be counted.
             setFileRecord(backup, sharingBinaryList(21, 64));
         },
         u"the manifest\u2019s record of the SMS database repeats its shared values more than any "
         "backup\u2019s (over 1 MiB once copied out)"_s},
        {"the folder of the SMS database as a link",
         [](const DeviceBackup &backup, const QTemporaryDir &outside) {
             // The first two characters of the file id name the folder that holds the file. The
             // file is then an ordinary one, and the link is a step earlier in its path.
             replaceWithLink(backup, fileIdOf(smsPath).left(2), outside);
         },
         u"the file of the SMS database (%1/%2) "_s.arg(fileIdOf(smsPath).left(2),
                                                        fileIdOf(smsPath))
             + throughLink},
    };
    // The record must be refused alike whether the manifest database is stored plain or encrypted.
    for (const bool encrypted : {false, true}) {
        for (const HostileCase &hostile : cases) {
            BackupRoot root;
            const QTemporaryDir outside;
            const DeviceBackup written = root.write(u"hostile"_s, encrypted);
            hostile.damage(written, outside);
            const BackupException failure = thrownBy([&] { readBackup(written.folder); });
            EXPECT_EQ(failure.kind(), BackupErrorKind::damaged) << hostile.name << encrypted;
            EXPECT_TRUE(failure.message().endsWith(u" is damaged: "_s + hostile.clause + u'.'))
                << hostile.name << ", encrypted " << encrypted << ": "
                << failure.message().toStdString();
        }
    }
}

TEST(HostileBackup, SparseEncryptedManifestDatabaseIsRefusedBeforeItIsRead)
{
    BackupRoot root;
    const DeviceBackup written = root.write(u"hostile"_s, true);
    // 3 * 2^30 = 3,221,225,472 bytes, above the 1 GiB that the message allows. Only the length
    // changes, so the refusal can rest on the size alone.
    growSparse(written, u"Manifest.db"_s, qint64(3) << 30);
    const BackupException failure = thrownBy([&] { readBackup(written.folder); });
    EXPECT_EQ(failure.kind(), BackupErrorKind::damaged);
    // The full message is compared here, including its opening with the backup's display name.
    EXPECT_EQ(failure.message(),
              u"The backup of %1 is damaged: its Manifest.db is larger than any backup\u2019s "
              "(3,221,225,472 bytes, at most 1 GiB)."_s.arg(written.displayName()));
}

} // namespace
