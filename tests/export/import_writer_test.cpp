#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "../support/file_bytes.h"
#include "export/import_writer.h"
#include "parsing/config_documents.h"
#include "parsing/parse_worker.h"

using namespace korvis;
using namespace Qt::StringLiterals;
using namespace korvis::testing;

namespace {

const QString golden = QStringLiteral(KORVIS_TEST_DATA_DIR "/golden/");

// The golden messages, parsed with the golden configuration, newest first.
QList<ScannedMessage> goldenMessages()
{
    QList<RawRecord> records;
    for (const auto &row :
         nlohmann::json::parse(contentOf(golden + u"messages.json"_s).toStdString())) {
        const QDateTime receivedAt = QDateTime::fromString(
            QString::fromStdString(row["receivedAt"].get<std::string>()), Qt::ISODateWithMs);
        records.append({row["rowId"].get<qint64>(),
                        QString::fromStdString(row["sender"].get<std::string>()),
                        QString::fromStdString(row["text"].get<std::string>()),
                        receivedAt.toMSecsSinceEpoch()});
    }
    return parseMessages({readTextFile(golden + u"banks.json"_s),
                          readTextFile(golden + u"sms_patterns.json"_s), records});
}

} // namespace

TEST(ImportWriter, GoldenFilesByteForByte)
{
    QList<ScannedMessage> transactions;
    QList<ScannedMessage> failures;
    for (const ScannedMessage &message : goldenMessages()) {
        if (message.status == MatchStatus::matched)
            transactions.append(message);
        else if (message.status == MatchStatus::unmatched)
            failures.append(message);
    }
    QTemporaryDir folder;
    EXPECT_EQ(ImportWriter::writeTransactions(transactions, folder.path()), 3);
    EXPECT_EQ(ImportWriter::writeFailures(failures, folder.path()), 2);
    for (const auto name : {u"transactions.txt", u"failed_parsings.txt"}) {
        const QString fileName = QString::fromUtf16(name);
        EXPECT_EQ(contentOf(folder.filePath(fileName)), contentOf(golden + fileName))
            << fileName.toStdString();
        EXPECT_FALSE(QFile::exists(folder.filePath(fileName + u".tmp"_s)));
    }
}

// The pair of an export: the matched messages of the scope as transactions, the unmatched
// ones as failures, byte for byte as each file on its own.
TEST(ImportWriter, AnExportWritesBothFilesOfTheScope)
{
    QTemporaryDir folder;
    const ImportWriter::Written all = ImportWriter::writeExport(
        goldenMessages(), [](const auto &) { return true; }, folder.path());
    EXPECT_EQ(all.transactions, 3);
    EXPECT_EQ(all.failures, 2);
    for (const auto name : {u"transactions.txt", u"failed_parsings.txt"}) {
        const QString fileName = QString::fromUtf16(name);
        EXPECT_EQ(contentOf(folder.filePath(fileName)), contentOf(golden + fileName))
            << fileName.toStdString();
    }
    const ImportWriter::Written none = ImportWriter::writeExport(
        goldenMessages(), [](const auto &) { return false; }, folder.path());
    EXPECT_EQ(none.transactions, 0);
    EXPECT_EQ(none.failures, 0);
    EXPECT_EQ(contentOf(folder.filePath(u"transactions.txt"_s)), QByteArray());
    EXPECT_EQ(contentOf(folder.filePath(u"failed_parsings.txt"_s)), QByteArray());
    EXPECT_EQ(QDir(folder.path()).entryList({u"*.tmp"_s}), QStringList());
}

// The lines go out a few mebibytes at a time: none may be lost, doubled or cut where one part
// of the file ends and the next begins.
TEST(ImportWriter, ALargeFileIsTheSameLinesInOrder)
{
    QList<JsonObject> records;
    QByteArray expected;
    for (int index = 0; index < 250'000; ++index) {
        records.append(JsonObject{{u"bankId"_s, index}, {u"reference"_s, u"FT%1"_s.arg(index)}});
        expected += "{\"bankId\":" + QByteArray::number(index) + ",\"reference\":\"FT"
                    + QByteArray::number(index) + "\"}\n";
    }
    ASSERT_GT(expected.size(), 8 * 1024 * 1024);
    QTemporaryDir folder;
    const QString path = folder.filePath(u"transactions.txt"_s);
    ImportWriter::writeLines(records, path);
    EXPECT_TRUE(contentOf(path) == expected);
}

TEST(ImportWriter, WritingNothingEmptiesTheFileAndMissingFoldersAreCreated)
{
    QTemporaryDir root;
    const QString folder = root.filePath(u"new/nested"_s);
    EXPECT_EQ(ImportWriter::writeTransactions(goldenMessages(), folder), 3);
    EXPECT_FALSE(contentOf(folder + u"/transactions.txt"_s).isEmpty());
    EXPECT_EQ(ImportWriter::writeTransactions({}, folder), 0);
    EXPECT_EQ(contentOf(folder + u"/transactions.txt"_s), QByteArray());
}

TEST(ImportWriter, FailuresRaiseAndNameTheFile)
{
    QTemporaryDir root;
    const QString notAFolder = root.filePath(u"file"_s);
    writeFile(notAFolder, "x");
    EXPECT_THROW(ImportWriter::writeTransactions(goldenMessages(), notAFolder), FileWriteError);

    // The rename cannot replace a folder that stands where the file should be.
    const QString folder = root.filePath(u"export"_s);
    ASSERT_TRUE(QDir().mkpath(folder + u"/failed_parsings.txt"_s));
    try {
        ImportWriter::writeFailures(goldenMessages(), folder);
        FAIL() << "expected a FileWriteError";
    } catch (const FileWriteError &error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains(u"failed_parsings.txt"_s))
            << error.what();
    }
}

// The temporary name is known in advance, so someone who may write in the export folder can
// plant an entry there before the export runs. The export must replace it with a file of its
// own: never write through it into another file, nor move it into place.
TEST(ImportWriter, AnEntryPlantedAtTheTemporaryNameIsReplacedNotFollowed)
{
    const QByteArray outsideContent = "someone else's file\n";
    const struct
    {
        const char *name;
        // Plants an entry at `temporaryPath` that leads to `outsidePath`.
        bool (*plant)(const QString &temporaryPath, const QString &outsidePath);
    } cases[] = {
        {"a symbolic link to a file outside",
         [](const QString &temporaryPath, const QString &outsidePath) {
             return QFile::link(outsidePath, temporaryPath);
         }},
        {"a symbolic link to a file outside that does not exist yet",
         [](const QString &temporaryPath, const QString &outsidePath) {
             return QFile::remove(outsidePath) && QFile::link(outsidePath, temporaryPath);
         }},
        {"a hard link to a file outside",
         [](const QString &temporaryPath, const QString &outsidePath) {
             return ::link(QFile::encodeName(outsidePath).constData(),
                           QFile::encodeName(temporaryPath).constData())
                    == 0;
         }},
        {"a file left behind by an earlier export",
         [](const QString &temporaryPath, const QString &) {
             QFile stale(temporaryPath);
             return stale.open(QIODevice::WriteOnly) && stale.write("half a line") > 0;
         }},
    };
    const QList<ScannedMessage> messages = goldenMessages();
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        QTemporaryDir exportFolder;
        QTemporaryDir outsideFolder;
        const QString path = exportFolder.filePath(u"transactions.txt"_s);
        const QString outsidePath = outsideFolder.filePath(u"target"_s);
        writeFile(outsidePath, outsideContent);
        if (!testCase.plant(path + u".tmp"_s, outsidePath)) {
            ADD_FAILURE() << "could not plant it";
            continue;
        }
        const bool outsideExisted = QFile::exists(outsidePath);

        EXPECT_EQ(ImportWriter::writeTransactions(messages, exportFolder.path()), 3);

        EXPECT_EQ(QFile::exists(outsidePath), outsideExisted);
        if (outsideExisted) {
            EXPECT_EQ(contentOf(outsidePath).toStdString(), outsideContent.toStdString());
        }
        const QFileInfo written(path);
        EXPECT_FALSE(written.isSymLink());
        EXPECT_TRUE(written.isFile());
        EXPECT_EQ(contentOf(path).toStdString(),
                  contentOf(golden + u"transactions.txt"_s).toStdString());
        EXPECT_FALSE(QFileInfo::exists(path + u".tmp"_s));
        EXPECT_FALSE(QFileInfo(path + u".tmp"_s).isSymLink());
    }
}

// A writer killed while it writes a large file leaves the previous file exactly as it was.
TEST(ImportWriter, KilledWriterNeverLeavesAMix)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"transactions.txt"_s);
    const QByteArray previous = "{\"amount\":\"1.0\",\"bankId\":1,\"type\":\"DEBIT\"}\n";
    writeFile(path, previous);

    int killedWhileWriting = 0;
    for (int attempt = 0; attempt < 5; ++attempt) {
        QProcess writer;
        writer.start(QStringLiteral(KORVIS_WRITE_LOOP_PATH), {folder.path()});
        ASSERT_TRUE(writer.waitForStarted());
        // Kill it once a temporary file is being written. Building the records first takes a
        // while, several seconds in an instrumented build, hence the generous bound.
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 30'000 && !QFile::exists(path + u".tmp"_s))
            QThread::msleep(1);
        QThread::msleep(5 * attempt);
        writer.kill();
        writer.waitForFinished();
        killedWhileWriting += QFile::exists(path + u".tmp"_s) ? 1 : 0;
        const QByteArray after = contentOf(path);
        // Either untouched or a complete new file, which ends in a line feed and parses.
        if (after != previous) {
            ASSERT_TRUE(after.endsWith('\n'));
            for (const QByteArray &line : after.split('\n')) {
                if (!line.isEmpty()) {
                    EXPECT_TRUE(nlohmann::json::accept(line.toStdString())) << line.toStdString();
                }
            }
        }
    }
    // The temporary file left behind shows that at least one kill hit a write in progress.
    EXPECT_GT(killedWhileWriting, 0);
}
