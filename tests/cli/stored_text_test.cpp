/*
 * Checks that a byte order mark at the start of a stored message survives the whole way through
 * the command-line tool. The test writes two messages into a fresh database, one in the text
 * column and one as an attributed body, then runs `export` and `bundle` on it. Both outputs are
 * parsed back, and their bodies are compared as UTF-8 strings with what was stored.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QFile>
#include <QTemporaryDir>

#include "../messages/test_database.h"
#include "../support/cli_process.h"

using namespace korvis::testing;
using namespace Qt::StringLiterals;

namespace {

// An archive whose string is `text`, as Messages stores a body in attributedBody.
QByteArray attributedBodyOf(const QString &text)
{
    // The length goes into one byte ahead of the text, so only short texts fit. The body used here
    // takes 28 bytes: 3 for the mark and 25 for the ASCII after it.
    const QByteArray utf8 = text.toUtf8();
    return "\x04\x0bstreamtyped\x81\xe8\x03\x84\x01@NSString\x01\x94\x84\x01+"_ba
           + char(utf8.size()) + utf8;
}

QByteArray contentOf(const QString &path)
{
    // An unreadable file yields no bytes: the line loop then collects nothing and the comparison
    // fails, while parsing the empty bundle throws.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Compared as UTF-8: Qt's JSON parser and QString::fromUtf8 both drop a leading U+FEFF.
std::string bodyOf(const nlohmann::json &message)
{
    return message.at("body").get<std::string>();
}

} // namespace

// A body that begins with a byte order mark reaches the import file and the bundle as the
// database holds it, from the text column and from an attributed body alike.
TEST(StoredText, ALeadingByteOrderMarkReachesTheFilesAndTheBundle)
{
    QTemporaryDir folder;
    const QString database = folder.filePath(u"chat.db"_s);
    // A hex escape takes in every hex digit that follows, so the letter after the mark must not be
    // one: a body starting with "A" would change the escape.
    const QStringList bodies = {u"\xfeffHello from the bank, not a transaction"_s,
                                u"\xfeffSecond note from the bank"_s};
    std::vector<std::string> storedBodies;
    for (const QString &body : bodies)
        storedBodies.push_back(body.toStdString());
    {
        // The block ends this object's life before the tool opens the same file.
        TestDatabase messages(database);
        const qint64 bank = messages.addHandle(u"CBE"_s);
        messages.addMessage(
            {.rowId = 1, .handleId = bank, .text = bodies[0], .date = 700'000'000'000'000'000});
        messages.addMessage({.rowId = 2,
                             .handleId = bank,
                             .attributedBody = attributedBodyOf(bodies[1]),
                             .date = 700'000'000'000'000'001});
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"XDG_CONFIG_HOME"_s, folder.filePath(u"configuration"_s));
    environment.insert(u"XDG_DATA_HOME"_s, folder.filePath(u"configuration"_s));

    const QString exportFolder = folder.filePath(u"export"_s);
    const CliRun exported =
        runCli({u"--db"_s, database, u"export"_s, u"--out"_s, exportFolder}, environment);
    ASSERT_EQ(exported.exitCode, 0) << exported.err.toStdString();
    std::vector<std::string> failedBodies;
    // The piece after the final line feed is empty and is not JSON, hence the check below.
    for (const QByteArray &line : contentOf(exportFolder + u"/failed_parsings.txt"_s).split('\n')) {
        if (!line.isEmpty())
            failedBodies.push_back(bodyOf(nlohmann::json::parse(line.toStdString())));
    }
    // Order is free, but a lost or doubled body fails.
    EXPECT_THAT(failedBodies, ::testing::UnorderedElementsAreArray(storedBodies));

    const QString bundle = folder.filePath(u"bundle.json"_s);
    const CliRun saved =
        runCli({u"--db"_s, database, u"bundle"_s, u"--out"_s, bundle}, environment);
    ASSERT_EQ(saved.exitCode, 0) << saved.err.toStdString();
    std::vector<std::string> bundledBodies;
    const nlohmann::json bundled = nlohmann::json::parse(contentOf(bundle).toStdString());
    for (const nlohmann::json &message : bundled.at("messages"))
        bundledBodies.push_back(bodyOf(message));
    EXPECT_THAT(bundledBodies, ::testing::UnorderedElementsAreArray(storedBodies));
}
