#include <chrono>
#include <future>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include "parsing/config_documents.h"
#include "parsing/config_error.h"

using namespace korvis;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr qint64 documentLimit = 64 * 1024 * 1024;

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

} // namespace

TEST(ConfigDocuments, ReadsBothDocumentsOfAFolderWhole)
{
    // Larger than one read, with multi-byte characters wherever the reads happen to split it.
    QByteArray banks = "[";
    for (int id = 1; id <= 20000; ++id)
        banks += R"({"id":)" + QByteArray::number(id) + R"(,"name":"Bänk ብር"},)";
    banks.back() = ']';
    QTemporaryDir folder;
    ASSERT_TRUE(writeFile(folder.filePath(u"banks.json"_s), banks));
    ASSERT_TRUE(writeFile(folder.filePath(u"sms_patterns.json"_s), "[]"));
    const ConfigDocuments documents = ConfigDocuments::fromDirectory(folder.path());
    EXPECT_EQ(documents.banksJson, QString::fromUtf8(banks));
    EXPECT_EQ(documents.patternsJson, u"[]"_s);
}

// The folder is the user's to name, and whatever stands there under the two names must end in
// the documents or in an error that names the file: never a program that waits for a writer
// that never comes, nor one that reads a huge file into memory.
TEST(ConfigDocuments, RefusesWhatIsNotARegularFileOfSensibleSize)
{
    const struct
    {
        const char *name;
        const char *file;
        bool (*plant)(const QString &path);
        QString reason;
    } cases[] = {
        {"a named pipe with no writer", "banks.json",
         [](const QString &path) { return mkfifo(QFile::encodeName(path).constData(), 0600) == 0; },
         u"is not a regular file"_s},
        {"a folder", "sms_patterns.json", [](const QString &path) { return QDir().mkdir(path); },
         u"is not a regular file"_s},
        // Sparse: the size is there, the disk blocks are not.
        {"a file one byte over 64 MiB", "banks.json",
         [](const QString &path) {
             return writeFile(path, {})
                    && ::truncate(QFile::encodeName(path).constData(), documentLimit + 1) == 0;
         },
         u"larger than 64 MiB"_s},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        QTemporaryDir folder;
        const QString path = folder.filePath(QString::fromLatin1(testCase.file));
        for (const char *name : {"banks.json", "sms_patterns.json"}) {
            if (qstrcmp(name, testCase.file) != 0) {
                EXPECT_TRUE(writeFile(folder.filePath(QString::fromLatin1(name)), "[]"));
            }
        }
        if (!testCase.plant(path)) {
            ADD_FAILURE() << "could not make " << testCase.file << " " << testCase.name;
            continue;
        }

        std::future<ConfigDocuments> reading = std::async(
            std::launch::async, [&] { return ConfigDocuments::fromDirectory(folder.path()); });
        if (reading.wait_for(10s) == std::future_status::timeout) {
            ADD_FAILURE() << "reading " << testCase.file << " blocked";
            // A writer that comes and goes releases a reader blocked on a pipe.
            const int writer = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                ::close(writer);
        }
        try {
            reading.get();
            ADD_FAILURE() << testCase.file << " was read";
        } catch (const ConfigError &error) {
            const QString message = QString::fromUtf8(error.what());
            EXPECT_TRUE(message.contains(path)) << error.what();
            EXPECT_TRUE(message.contains(testCase.reason)) << error.what();
        }
    }
}
