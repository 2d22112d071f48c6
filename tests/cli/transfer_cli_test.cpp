/*
 * Runs the command-line tool as a separate process on its demo data and checks both ways it hands
 * over messages. One test saves a bundle to a file and compares it with the count the tool prints.
 * The other plays the phone: it reads the link from the tool's output, fetches the bundle over
 * HTTPS with the link's token and fingerprint, posts a result, and expects the tool to print that
 * result and exit.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrlQuery>

#include "../transfer/https_test_client.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace korvis::testing;

namespace {

QProcessEnvironment isolatedEnvironment(const QTemporaryDir &configuration)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Both variables lead into the test's temporary folder, so lookups through them don't reach
    // the settings of whoever runs the tests.
    environment.insert(u"XDG_CONFIG_HOME"_s, configuration.path());
    environment.insert(u"XDG_DATA_HOME"_s, configuration.path());
    return environment;
}

} // namespace

TEST(CommandLineTransfer, BundleSavesTheScopeAsTheBundleFormat)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"korvis-history.json"_s);
    QProcess process;
    process.setProcessEnvironment(isolatedEnvironment(folder));
    process.start(QStringLiteral(KORVIS_CLI_PATH),
                  {u"--demo"_s, u"bundle"_s, u"--out"_s, path, u"--from"_s, u"2024-01-01"_s});
    ASSERT_TRUE(process.waitForFinished(120'000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    const QRegularExpressionMatch saved =
        QRegularExpression(u"Saved (\\d+) message\\(s\\) to "_s).match(out);
    ASSERT_TRUE(saved.hasMatch()) << out.toStdString();

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Content that is not JSON gives an empty object here, so the format and version checks below
    // fail instead of crashing.
    const QJsonObject bundle = QJsonDocument::fromJson(file.readAll()).object();
    EXPECT_EQ(bundle[u"format"_s].toString(), u"korvis.sms-history"_s);
    EXPECT_EQ(bundle[u"version"_s].toInt(), 1);
    const QJsonArray messages = bundle[u"messages"_s].toArray();
    // The printed count must match the file: "Saved 12 message(s) to " calls for 12 array entries.
    EXPECT_EQ(messages.size(), saved.captured(1).toInt());
    for (const auto &message : messages)
        EXPECT_NE(message[u"mac"_s][u"status"_s].toString(), u"unknownBank"_s);
}

// As a user tries it: send on 127.0.0.1, fetch with the printed link, post a result.
TEST(CommandLineTransfer, SendServesTheBundleAndPrintsThePhonesResult)
{
    ensureApplication();
    QTemporaryDir folder;
    // If an assertion ends the test early, the destructor of QProcess kills the tool, which would
    // otherwise go on serving.
    QProcess process;
    process.setProcessEnvironment(isolatedEnvironment(folder));
    process.start(QStringLiteral(KORVIS_CLI_PATH),
                  {u"--demo"_s, u"send"_s, u"--listen"_s, u"127.0.0.1"_s});
    QString out;
    QRegularExpressionMatch link;
    ASSERT_TRUE(waitUntil(
        [&] {
            // Reading drains the output, so each piece is appended: a link cut in two matches only
            // once both halves are in `out`.
            out += QString::fromUtf8(process.readAllStandardOutput());
            // The whole line: output may arrive cut anywhere, even inside the link.
            link = QRegularExpression(u"korvis-import://v1\\?(\\S+)\n"_s).match(out);
            return link.hasMatch();
        },
        60s))
        << out.toStdString() << process.readAllStandardError().toStdString();
    const QUrlQuery query(link.captured(1));
    EXPECT_EQ(query.queryItemValue(u"h"_s), u"127.0.0.1"_s);
    // A missing or malformed port becomes 0, and the exchanges below then fail.
    const quint16 port = quint16(query.queryItemValue(u"p"_s).toUInt());
    const QString token = query.queryItemValue(u"t"_s);
    const QString fingerprint = query.queryItemValue(u"f"_s);

    const HttpsExchange fetched =
        exchange(port, fingerprint,
                 "GET /v1/bundle HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + token.toLatin1()
                     + "\r\n\r\n");
    EXPECT_TRUE(fetched.pinned);
    EXPECT_EQ(fetched.response.status, 200);
    EXPECT_TRUE(fetched.response.body.startsWith("{\"format\":\"korvis.sms-history\""));

    // The 7 and the 2 come back in the tool's closing line as imported and skipped. No categorized
    // count is sent, which is why that line is expected to say 0.
    const QByteArray result = R"({"imported":7,"duplicates":2})";
    const HttpsExchange posted =
        exchange(port, fingerprint,
                 "POST /v1/result HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + token.toLatin1()
                     + "\r\nContent-Type: application/json\r\nContent-Length: "
                     + QByteArray::number(result.size()) + "\r\n\r\n" + result);
    EXPECT_EQ(posted.response.status, 204);

    // The tool must end by itself once it has the result. Waiting for that before the last read
    // ensures its closing line is in `out`.
    ASSERT_TRUE(waitUntil([&] { return process.state() == QProcess::NotRunning; }, 20s));
    out += QString::fromUtf8(process.readAllStandardOutput());
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_TRUE(out.contains(
        u"Imported 7 transaction(s). Skipped 2 already in Korvis. 0 arrived categorized."_s))
        << out.toStdString();
}
