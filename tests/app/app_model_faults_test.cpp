// Loads and exports when the world around them breaks: the database replaced between loads,
// a file system that runs full, an export folder that disappears. Nothing may be lost: the
// chat database is never written, and each import file is either the old or the new one.
#include <cerrno>
#include <csignal>
#include <functional>
#include <memory>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>

#include "../support/unreadable_file.h"
#include "app_model_fixture.h"

using namespace korvis;
using namespace korvis::testing;
using namespace Qt::StringLiterals;

namespace {

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(content), content.size());
}

QStringList messageIds(const AppModel &appModel)
{
    QStringList ids;
    for (const ScannedMessage &message : appModel.messages())
        ids.append(message.id());
    return ids;
}

// Both import files of a folder, as bytes; a missing file reads as "<missing>".
QList<QByteArray> importFiles(const QString &folder)
{
    QList<QByteArray> files;
    for (const char *name : {"transactions.txt", "failed_parsings.txt"}) {
        const QString path = folder + u'/' + QLatin1String(name);
        files.append(QFile::exists(path) ? contentOf(path) : QByteArray("<missing>"));
    }
    return files;
}

// A tmpfs of 64 KiB on `path` for the lifetime of the object. Mounting needs privileges that
// a CI container may not grant: mounted() says whether it worked.
class SmallFileSystem
{
public:
    explicit SmallFileSystem(const QString &path)
        : m_path(QFile::encodeName(path))
    {
        QDir().mkpath(path);
        m_mounted = ::mount("tmpfs", m_path.constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                            "size=64k,mode=0755")
                    == 0;
    }
    ~SmallFileSystem()
    {
        if (m_mounted)
            ::umount2(m_path.constData(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem &) = delete;
    SmallFileSystem &operator=(const SmallFileSystem &) = delete;

    bool mounted() const { return m_mounted; }

    // Writes a filler file until the file system refuses another byte.
    void fill() const
    {
        const QByteArray filler = m_path + "/filler";
        const int descriptor = ::open(filler.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(descriptor, 0);
        const QByteArray page(4096, 'f');
        while (::write(descriptor, page.constData(), std::size_t(page.size())) > 0) {
        }
        for (char byte = 'f'; ::write(descriptor, &byte, 1) == 1;) {
        }
        const int error = errno;
        ::close(descriptor);
        ASSERT_EQ(error, ENOSPC);
    }

    void makeRoom() const { ::unlink((m_path + "/filler").constData()); }

    // After fill(): room for one page of file data, and not a byte more.
    void freeOnePage() const
    {
        const QByteArray filler = m_path + "/filler";
        struct stat status = {};
        ASSERT_EQ(::stat(filler.constData(), &status), 0);
        ASSERT_EQ(::truncate(filler.constData(), (status.st_size / 4096 - 1) * 4096), 0);
    }

private:
    QByteArray m_path;
    bool m_mounted = false;
};

// Files may not grow beyond `bytes` while the object lives: a write past it fails with EFBIG,
// as a write to a full disk fails with ENOSPC.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_previous);
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_previous;
        limit.rlim_cur = bytes;
        m_applied = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previousHandler);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    bool applied() const { return m_applied; }

private:
    rlimit m_previous{};
    void (*m_previousHandler)(int) = nullptr;
    bool m_applied = false;
};

class AppModelFaultTest : public AppModelTest
{
protected:
    // Loads the export database and writes a first, small export (the transaction received at
    // 2 s alone) into `out`, so that a later export has something to replace.
    void loadAndExportOnce(AppModel &appModel, const QString &out)
    {
        appModel.setDatabasePath(exportDatabase(folder));
        loadToEnd(appModel);
        exportToEnd(appModel, {}, out, exportEpochMs + 2000, exportEpochMs + 3000);
        ASSERT_TRUE(std::holds_alternative<ReadyActivity>(appModel.activity()));
        ASSERT_TRUE(appModel.lastExportDate());
    }

    // Exports everything while `fault` holds: the export must fail with a message containing
    // `reason`, log it, leave both files as the first export wrote them and no temporary file.
    void expectExportFailsAndKeepsTheFiles(AppModel &appModel, const QString &out,
                                           const QString &reason)
    {
        const QList<QByteArray> before = importFiles(out);
        const std::optional<QDateTime> exportedAt = appModel.lastExportDate();
        exportToEnd(appModel, {}, out);
        const auto *failed = std::get_if<FailedActivity>(&appModel.activity());
        ASSERT_NE(failed, nullptr);
        EXPECT_TRUE(failed->message.contains(u"transactions.txt.tmp"_s))
            << failed->message.toStdString();
        EXPECT_TRUE(failed->message.contains(reason)) << failed->message.toStdString();
        EXPECT_EQ(appModel.logs().first().message, u"Export failed: "_s + failed->message);
        EXPECT_EQ(appModel.logs().first().level, LogLevel::error);
        EXPECT_EQ(importFiles(out), before);
        EXPECT_FALSE(QFile::exists(out + u"/transactions.txt.tmp"_s));
        EXPECT_EQ(appModel.lastExportDate(), exportedAt);
        EXPECT_EQ(appModel.messages().size(), 7);
    }

    // Once the fault is gone the same export goes through and writes the new files.
    void expectTheNextExportWorks(AppModel &appModel, const QString &out)
    {
        exportToEnd(appModel, {}, out);
        EXPECT_TRUE(std::holds_alternative<ReadyActivity>(appModel.activity()));
        const QList<QByteArray> files = importFiles(out);
        EXPECT_EQ(files[0].count('\n'), 2);
        EXPECT_EQ(files[1].count('\n'), 1);
    }
};

} // namespace

// The database is swapped for something that is not a healthy database between two loads:
// the load fails with a message the user can read, the list on screen stays, and the file is
// left exactly as it was, with no journal or other file created beside it.
TEST_F(AppModelFaultTest, DatabaseReplacedByACorruptFileKeepsTheList)
{
    const QString path = folder.filePath(u"chat.db"_s);
    {
        TestDatabase database(path);
        const qint64 bank = database.addHandle(u"CBE"_s);
        database.addMessage({1, bank, u"paid 12"_s, {}, 1'000'000'000});
        database.addMessage({2, bank, u"hello"_s, {}, 2'000'000'000});
        // Enough rows to spread over many pages, so that half the file misses some of them.
        database.addTextRows(3, 3000, bank);
    }
    const QByteArray healthy = contentOf(path);
    const struct
    {
        const char *name;
        QByteArray content;
        QString message;
    } cases[] = {
        {"bytes that are not a database", QByteArray(8192, 'x'),
         u"%1 is not a database."_s.arg(path)},
        {"an empty file", QByteArray(), u"Database error: no such table: message"_s},
        {"a database cut in half", healthy.left(healthy.size() / 2),
         u"Database error: database disk image is malformed"_s},
    };
    auto settings = preferences();
    auto appModel = model(settings.get());
    appModel->setDatabasePath(path);
    loadToEnd(*appModel);
    ASSERT_TRUE(std::holds_alternative<ReadyActivity>(appModel->activity()));
    const QStringList loaded = messageIds(*appModel);
    ASSERT_EQ(loaded.size(), 3002);
    const QStringList filesBeside = QDir(folder.path()).entryList(QDir::Files);

    for (const auto &test : cases) {
        SCOPED_TRACE(test.name);
        writeFile(path, test.content);
        loadToEnd(*appModel);
        EXPECT_EQ(failureOf(*appModel), test.message);
        EXPECT_EQ(appModel->logs().first().message, u"Scan failed: "_s + test.message);
        EXPECT_EQ(appModel->logs().first().level, LogLevel::error);
        EXPECT_EQ(messageIds(*appModel), loaded);
        EXPECT_EQ(contentOf(path), test.content);
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), filesBeside);
    }

    // Put back, the database loads again.
    writeFile(path, healthy);
    loadToEnd(*appModel);
    EXPECT_TRUE(std::holds_alternative<ReadyActivity>(appModel->activity()));
    EXPECT_EQ(messageIds(*appModel), loaded);
}

// A path given in place of chat.db that is a folder, or a file closed to this user by its
// permissions, fails with what is wrong with it; Full Disk Access would not help.
TEST_F(AppModelFaultTest, GivenPathThatCannotBeReadSaysWhy)
{
    const QString locked = folder.filePath(u"locked.db"_s);
    if (!makeUnreadable(locked))
        GTEST_SKIP() << "no way to make an unreadable file here";
    const struct
    {
        QString path;
        QString message;
    } cases[] = {
        {locked, u"Couldn't read %1: Permission denied."_s.arg(locked)},
        {folder.path(), u"%1 is a folder, not a Messages database."_s.arg(folder.path())},
    };
    auto settings = preferences();
    auto appModel = model(settings.get());
    for (const auto &test : cases) {
        SCOPED_TRACE(test.path.toStdString());
        appModel->setDatabasePath(test.path);
        loadToEnd(*appModel);
        EXPECT_EQ(failureOf(*appModel), test.message);
        EXPECT_EQ(appModel->logs().first().message, u"Scan failed: "_s + test.message);
    }
}

TEST_F(AppModelFaultTest, ExportToAFullFileSystemKeepsThePreviousFiles)
{
    const QString out = folder.filePath(u"small"_s);
    SmallFileSystem fileSystem(out);
    if (!fileSystem.mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here; the write failure is simulated in "
                        "ExportThatCannotWriteKeepsThePreviousFiles";
    auto settings = preferences();
    auto appModel = model(settings.get());
    loadAndExportOnce(*appModel, out);

    fileSystem.fill();
    expectExportFailsAndKeepsTheFiles(*appModel, out, u"No space left on device"_s);
    fileSystem.makeRoom();
    expectTheNextExportWorks(*appModel, out);
}

TEST_F(AppModelFaultTest, ExportThatCannotWriteKeepsThePreviousFiles)
{
    const QString out = folder.filePath(u"out"_s);
    auto settings = preferences();
    auto appModel = model(settings.get());
    loadAndExportOnce(*appModel, out);
    {
        // Smaller than the new transactions.txt, so its temporary file cannot be written.
        const FileSizeLimit limit(16);
        ASSERT_TRUE(limit.applied());
        expectExportFailsAndKeepsTheFiles(*appModel, out, u"File too large"_s);
    }
    expectTheNextExportWorks(*appModel, out);
}

// The second file fails after the first was written in full: an export is both files or
// neither, so the first must not be in place either.
TEST_F(AppModelFaultTest, ExportWhoseSecondFileFailsKeepsBothPreviousFiles)
{
    const QString out = folder.filePath(u"out"_s);
    const SmallFileSystem fileSystem(out);
    auto settings = preferences();
    auto appModel = model(settings.get());
    loadAndExportOnce(*appModel, out);

    const auto folderAt = [](const QString &path) {
        QDir().mkpath(path);
        return std::shared_ptr<void>(nullptr, [path](void *) { QDir(path).removeRecursively(); });
    };
    const struct
    {
        const char *name;
        QString reason;
        // Sets the fault up in `out`; it holds while the result lives.
        std::function<std::shared_ptr<void>(const QString &out)> fault;
        bool needsTheSmallFileSystem = false;
    } cases[] = {
        {"the disk is full after one more page, the new transactions.txt's",
         u"No space left on device"_s,
         [&](const QString &) {
             fileSystem.fill();
             fileSystem.freeOnePage();
             return std::shared_ptr<void>(nullptr, [&](void *) { fileSystem.makeRoom(); });
         },
         true},
        {"a folder stands at failed_parsings.txt.tmp", u"failed_parsings.txt.tmp"_s,
         [&](const QString &out) { return folderAt(out + u"/failed_parsings.txt.tmp"_s); }},
        {"a folder stands at failed_parsings.txt", u"failed_parsings.txt"_s,
         [&](const QString &out) {
             QFile::remove(out + u"/failed_parsings.txt"_s);
             return folderAt(out + u"/failed_parsings.txt"_s);
         }},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        if (testCase.needsTheSmallFileSystem && !fileSystem.mounted())
            continue; // cannot mount a tmpfs here; the other cases still fail the second file
        {
            // Earlier files that differ from what the failing export would write.
            exportToEnd(*appModel, {}, out, exportEpochMs + 2000, exportEpochMs + 3000);
            const std::shared_ptr<void> fault = testCase.fault(out);
            const QList<QByteArray> before = importFiles(out);
            exportToEnd(*appModel, {}, out);
            const auto *failed = std::get_if<FailedActivity>(&appModel->activity());
            EXPECT_TRUE(failed && failed->message.contains(testCase.reason))
                << (failed ? failed->message.toStdString() : "the export went through");
            EXPECT_EQ(importFiles(out), before);
            EXPECT_EQ(QDir(out).entryList({u"*.tmp"_s}, QDir::Files), QStringList());
        }
        expectTheNextExportWorks(*appModel, out);
    }
}

// A folder deleted since the last export, even with its parent, is made again.
TEST_F(AppModelFaultTest, ExportRecreatesAFolderDeletedSinceTheLastExport)
{
    const QString parent = folder.filePath(u"exports"_s);
    const QString out = parent + u"/korvis"_s;
    auto settings = preferences();
    auto appModel = model(settings.get());
    loadAndExportOnce(*appModel, out);

    for (const QString &removed : {out, parent}) {
        SCOPED_TRACE(removed.toStdString());
        EXPECT_TRUE(QDir(removed).removeRecursively());
        expectTheNextExportWorks(*appModel, out);
    }
}
