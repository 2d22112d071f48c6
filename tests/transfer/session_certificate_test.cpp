#include <memory>
#include <stdexcept>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include "../support/qt_printing.h"
#include "../support/test_application.h"
#include "fake_tool.h"
#include "transfer/session_certificate.h"
#include "transfer/transfer_exception.h"

using namespace korvis;
using namespace korvis::testing;
using namespace Qt::StringLiterals;

namespace {

const QString openssl = u"/usr/bin/openssl"_s;

// A small certificate made once with openssl; its fingerprint was taken with
// `openssl x509 -outform DER | sha256sum`.
const QStringList fixtureBody = {
    u"MIIBkDCCATegAwIBAgIUHdLj928Rrf0DCWnfPtQrIkGgFgkwCgYIKoZIzj0EAwIw"_s,
    u"HjEcMBoGA1UEAwwTRmluZ2VycHJpbnQgRml4dHVyZTAeFw0yNjEyMTUwNzE5NTZa"_s,
    u"Fw0yNjEyMTYwNzE5NTZaMB4xHDAaBgNVBAMME0ZpbmdlcnByaW50IEZpeHR1cmUw"_s,
    u"WTATBgcqhkjOPQIBBggqhkjOPQMBBwNCAAT3D7nhiVuFygN8n7FN33eTAgb8uxBI"_s,
    u"R+eyOHGc3sETVV0oG14grZv0Y+4Gzl/RcXfVGl4GiZkM5V573oh9bmQuo1MwUTAd"_s,
    u"BgNVHQ4EFgQU7Zy2lLBwiHCLFO0PawxImtgFVu0wHwYDVR0jBBgwFoAU7Zy2lLBw"_s,
    u"iHCLFO0PawxImtgFVu0wDwYDVR0TAQH/BAUwAwEB/zAKBggqhkjOPQQDAgNHADBE"_s,
    u"AiBhDvG6ju/JW5xjJeUSlJwlrFh1m8wUbLGBK1jQw/QljAIgTrLuxBqTtEycSskl"_s,
    u"GDocc7ZV2MDC8hcs4Btv27X7YdA="_s,
};
const QString fixtureFingerprint =
    u"7af5771ca0e3f9d515ff95f697616b21faeb2f3266f202a33c33ae782bb75274"_s;

QString pem(const QStringList &bodyLines)
{
    return u"-----BEGIN CERTIFICATE-----\n"_s + bodyLines.join(u'\n')
           + u"\n-----END CERTIFICATE-----\n"_s;
}

QStringList wrapped(const QString &body, int width)
{
    QStringList lines;
    for (qsizetype start = 0; start < body.size(); start += width)
        lines.append(body.mid(start, width));
    return lines;
}

QStringList certificateFolders(const QString &root)
{
    return QDir(root).entryList({u"korvis-export-cert*"_s},
                                QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

struct Outcome
{
    QFuture<SessionCertificate> future;
    bool finished = false;
    // Certificate folders that still existed at the moment the future completed.
    QStringList foldersAtCompletion;
};

// Runs the event loop until the certificate future completes, noting what lay in the
// temporary folder right then, before any later event could tidy up.
Outcome await(QFuture<SessionCertificate> future, const QString &temporaryRoot)
{
    struct State
    {
        QEventLoop loop;
        bool finished = false;
        QStringList folders;
    };
    auto state = std::make_shared<State>();
    auto watched =
        future.then(QtFuture::Launch::Sync, [state, temporaryRoot](QFuture<SessionCertificate>) {
            state->folders = certificateFolders(temporaryRoot);
            state->finished = true;
            state->loop.quit();
        });
    QTimer::singleShot(60'000, &state->loop, &QEventLoop::quit);
    if (!state->finished)
        state->loop.exec();
    return {future, state->finished, state->folders};
}

QByteArray runOpenssl(const QStringList &arguments, const QByteArray &input = {})
{
    QProcess process;
    process.start(openssl, arguments);
    process.write(input);
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(30'000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput();
}

class SessionCertificateTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { korvis::testing::ensureApplication(); }

    // Every test gets a temporary folder of its own, so that checking it for leftovers sees
    // only what this test made, even when other tests run at the same time.
    void SetUp() override
    {
        ASSERT_TRUE(temporaryRoot.isValid());
        ASSERT_TRUE(toolFolder.isValid());
        previousTemporaryRoot = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temporaryRoot.path()));
        ASSERT_EQ(QDir::tempPath(), temporaryRoot.path());
    }

    void TearDown() override
    {
        if (previousTemporaryRoot.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", previousTemporaryRoot);
    }

    Outcome generate(const QString &tool = openssl)
    {
        return await(SessionCertificate::generate(tool), temporaryRoot.path());
    }

    QString fakeTool(const QByteArray &script)
    {
        return writeFakeTool(toolFolder.path(), u"openssl"_s + QString::number(++toolCount),
                             script);
    }

    QTemporaryDir temporaryRoot;
    QTemporaryDir toolFolder;
    QByteArray previousTemporaryRoot;
    int toolCount = 0;
};

} // namespace

TEST_F(SessionCertificateTest, RealToolGivesACertificatePinnedByItsDerFingerprint)
{
    if (!QFileInfo(openssl).isExecutable())
        GTEST_SKIP() << "no " << openssl.toStdString();
    QFuture<SessionCertificate> future = SessionCertificate::generate();
    // The tool runs while the event loop goes on; nothing has completed yet.
    EXPECT_FALSE(future.isFinished());
    const Outcome outcome = await(future, temporaryRoot.path());
    ASSERT_TRUE(outcome.finished);
    EXPECT_EQ(outcome.foldersAtCompletion, QStringList());
    EXPECT_EQ(certificateFolders(temporaryRoot.path()), QStringList());
    const SessionCertificate certificate = outcome.future.result();

    const QByteArray der =
        runOpenssl({u"x509"_s, u"-outform"_s, u"DER"_s}, certificate.certificatePem.toUtf8());
    ASSERT_FALSE(der.isEmpty());
    EXPECT_EQ(certificate.fingerprintHex, SessionCertificate::sha256Of(der));
    const QRegularExpression lowerCaseHex(u"^[0-9a-f]{64}$"_s);
    EXPECT_TRUE(lowerCaseHex.match(certificate.fingerprintHex).hasMatch())
        << certificate.fingerprintHex.toStdString();

    const QByteArray subject =
        runOpenssl({u"x509"_s, u"-noout"_s, u"-subject"_s, u"-nameopt"_s, u"RFC2253"_s},
                   certificate.certificatePem.toUtf8());
    EXPECT_EQ(subject.trimmed(), "subject=CN=Korvis Export");

    // The key is unencrypted and belongs to the certificate.
    EXPECT_TRUE(certificate.keyPem.startsWith(u"-----BEGIN PRIVATE KEY-----"_s))
        << certificate.keyPem.left(40).toStdString();
    const QByteArray keysPublicHalf =
        runOpenssl({u"pkey"_s, u"-pubout"_s}, certificate.keyPem.toUtf8());
    const QByteArray certificatesKey =
        runOpenssl({u"x509"_s, u"-noout"_s, u"-pubkey"_s}, certificate.certificatePem.toUtf8());
    EXPECT_FALSE(keysPublicHalf.isEmpty());
    EXPECT_EQ(keysPublicHalf, certificatesKey);
}

TEST_F(SessionCertificateTest, EveryRunMakesANewCertificateInItsOwnFolder)
{
    if (!QFileInfo(openssl).isExecutable())
        GTEST_SKIP() << "no " << openssl.toStdString();
    const Outcome first = generate();
    const Outcome second = generate();
    ASSERT_TRUE(first.finished && second.finished);
    EXPECT_NE(first.future.result().fingerprintHex, second.future.result().fingerprintHex);
    EXPECT_NE(first.future.result().keyPem, second.future.result().keyPem);

    // Two runs at once do not disturb each other.
    QFuture<SessionCertificate> overlapping = SessionCertificate::generate();
    const Outcome third = generate();
    const Outcome fourth = await(overlapping, temporaryRoot.path());
    ASSERT_TRUE(third.finished && fourth.finished);
    EXPECT_NE(third.future.result().fingerprintHex, fourth.future.result().fingerprintHex);
    EXPECT_EQ(certificateFolders(temporaryRoot.path()), QStringList());
}

// A stand-in tool records what it was given and writes the two files where it was told to.
TEST_F(SessionCertificateTest, ToolGetsExactlyItsArgumentsAndItsFilesAreReadAsWritten)
{
    const QString argumentsFile = toolFolder.filePath(u"arguments.txt"_s);
    const QString tool =
        fakeTool("printf '%s\\n' \"$@\" > '" + argumentsFile.toUtf8()
                 + "'\n"
                   "printf 'KEY ünïcode\\r\\n' > \"${12}\"\n"
                   "printf '%s\\n' '-----BEGIN CERTIFICATE-----' AAEC '-----END CERTIFICATE-----' "
                   "> \"${14}\"\n");
    const Outcome outcome = generate(tool);
    ASSERT_TRUE(outcome.finished);

    QFile recorded(argumentsFile);
    ASSERT_TRUE(recorded.open(QIODevice::ReadOnly));
    const QStringList arguments = QString::fromUtf8(recorded.readAll()).split(u'\n');
    ASSERT_EQ(arguments.size(), 15) << arguments.join(u'|').toStdString();
    const QString folder = QFileInfo(arguments[11]).path();
    EXPECT_EQ(QFileInfo(folder).path(), temporaryRoot.path());
    EXPECT_TRUE(QFileInfo(folder).fileName().startsWith(u"korvis-export-cert"_s))
        << folder.toStdString();
    const QStringList expected = {u"req"_s,     u"-x509"_s,
                                  u"-newkey"_s, u"rsa:2048"_s,
                                  u"-nodes"_s,  u"-sha256"_s,
                                  u"-days"_s,   u"2"_s,
                                  u"-subj"_s,   u"/CN=Korvis Export"_s,
                                  u"-keyout"_s, folder + u"/key.pem"_s,
                                  u"-out"_s,    folder + u"/cert.pem"_s,
                                  u""_s};
    EXPECT_EQ(arguments, expected);

    const SessionCertificate certificate = outcome.future.result();
    EXPECT_EQ(certificate.keyPem, u"KEY ünïcode\r\n"_s);
    EXPECT_EQ(certificate.certificatePem,
              u"-----BEGIN CERTIFICATE-----\nAAEC\n-----END CERTIFICATE-----\n"_s);
    EXPECT_EQ(certificate.fingerprintHex, SessionCertificate::sha256Of(QByteArray("\0\1\2", 3)));
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_EQ(outcome.foldersAtCompletion, QStringList());
}

TEST_F(SessionCertificateTest, FailuresCarryTheirTextAndLeaveNoFolder)
{
    enum class Failure { tool, other };
    struct Case
    {
        const char *name;
        QByteArray script;
        Failure failure;
        QString text; // the TransferException message, or a part of the other failure's text
    };
    const QString prefix = u"Couldn\u2019t create a secure connection: "_s;
    const Case cases[] = {
        {"one error line", "echo 'req: Error opening file' >&2\nexit 1", Failure::tool,
         prefix + u"req: Error opening file"_s},
        // The whole text is trimmed, not each line of the tool's output.
        {"several lines", "printf '  first\\nsecond\\n\\n' >&2\nexit 3", Failure::tool,
         prefix + u"  first\nsecond"_s},
        {"silent error", "exit 1", Failure::tool, u"Couldn\u2019t create a secure connection:"_s},
        {"files written, error exit",
         "printf 'AAEC\\n' > \"${14}\"\nprintf 'key\\n' > \"${12}\"\necho 'half done' >&2\n"
         "exit 1",
         Failure::tool, prefix + u"half done"_s},
        {"killed", "echo 'terminated' >&2\nkill -9 $$", Failure::tool, prefix + u"terminated"_s},
        {"success without files", "exit 0", Failure::other, u"cert.pem"_s},
        {"certificate not Base64", "printf 'A!B=\\n' > \"${14}\"\nprintf 'key\\n' > \"${12}\"",
         Failure::other, u"Base64"_s},
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        Outcome outcome = generate(fakeTool(testCase.script));
        if (!outcome.finished) {
            ADD_FAILURE() << "the certificate is still being made";
            continue;
        }
        EXPECT_EQ(outcome.foldersAtCompletion, QStringList());
        EXPECT_EQ(certificateFolders(temporaryRoot.path()), QStringList());
        try {
            outcome.future.waitForFinished();
            ADD_FAILURE() << "no failure";
        } catch (const TransferException &error) {
            EXPECT_EQ(testCase.failure, Failure::tool) << error.what();
            EXPECT_EQ(error.message(), testCase.text);
        } catch (const std::exception &error) {
            EXPECT_EQ(testCase.failure, Failure::other) << error.what();
            EXPECT_TRUE(QString::fromUtf8(error.what()).contains(testCase.text)) << error.what();
        }
    }
}

TEST_F(SessionCertificateTest, AToolThatCannotStartFailsWithTheUnderlyingError)
{
    const QString missing = toolFolder.filePath(u"no-such-openssl"_s);
    const QString notExecutable = fakeTool("exit 0");
    QFile::setPermissions(notExecutable, QFile::ReadOwner | QFile::WriteOwner);
    for (const QString &tool : {missing, notExecutable}) {
        SCOPED_TRACE(tool.toStdString());
        Outcome outcome = generate(tool);
        if (!outcome.finished) {
            ADD_FAILURE() << "the certificate is still being made";
            continue;
        }
        EXPECT_EQ(outcome.foldersAtCompletion, QStringList());
        EXPECT_EQ(certificateFolders(temporaryRoot.path()), QStringList());
        try {
            outcome.future.waitForFinished();
            ADD_FAILURE() << "no failure";
        } catch (const TransferException &error) {
            ADD_FAILURE() << "a start failure is not the tool's failure: " << error.what();
        } catch (const std::runtime_error &error) {
            EXPECT_TRUE(QString::fromUtf8(error.what()).contains(tool)) << error.what();
        }
    }
}

TEST_F(SessionCertificateTest, NoTemporaryFolderFailsBeforeAnyToolRuns)
{
    const QString marker = toolFolder.filePath(u"ran"_s);
    const QString tool = fakeTool("touch '" + marker.toUtf8() + "'\nexit 1");
    const QString aFile = fakeTool("exit 0");
    // A regular file cannot hold a folder; a folder that does not exist makes Qt's temporary
    // path empty, which must not send the key to the working folder instead.
    for (const QString &root : {aFile, temporaryRoot.filePath(u"missing/deeper"_s)}) {
        SCOPED_TRACE(root.toStdString());
        qputenv("TMPDIR", QFile::encodeName(root));
        Outcome outcome = await(SessionCertificate::generate(tool), temporaryRoot.path());
        if (!outcome.finished) {
            ADD_FAILURE() << "the certificate is still being made";
            continue;
        }
        try {
            outcome.future.waitForFinished();
            ADD_FAILURE() << "no failure";
        } catch (const std::runtime_error &error) {
            EXPECT_TRUE(QString::fromUtf8(error.what()).contains(u"temporary folder"_s))
                << error.what();
        }
        EXPECT_FALSE(QFileInfo::exists(marker));
    }
}

TEST_F(SessionCertificateTest, FingerprintIgnoresLineLengthAndBlankLines)
{
    const QString body = fixtureBody.join(QString());
    const QStringList padded = QStringList{u""_s, u"  \t"_s} + fixtureBody + QStringList{u""_s};
    const QString shapes[] = {
        pem(fixtureBody),
        pem({body}),
        pem(wrapped(body, 76)),
        pem(wrapped(body, 4)),
        pem(padded),
        u"\n\n"_s + pem(fixtureBody) + u"\n \n"_s,
        // Without a final line feed, and with nothing but the body.
        pem(fixtureBody).chopped(1),
        fixtureBody.join(u'\n'),
    };
    for (const QString &shape : shapes)
        EXPECT_EQ(SessionCertificate::fingerprint(shape), fixtureFingerprint)
            << shape.toStdString();

    if (QFileInfo(openssl).isExecutable()) {
        const QByteArray der =
            runOpenssl({u"x509"_s, u"-outform"_s, u"DER"_s}, pem(fixtureBody).toUtf8());
        EXPECT_EQ(SessionCertificate::sha256Of(der), fixtureFingerprint);
    }
}

TEST_F(SessionCertificateTest, FingerprintRejectsABodyThatIsNotStrictBase64)
{
    const QString body = fixtureBody.join(QString());
    const QString bodies[] = {
        body.left(40) + u"!"_s + body.mid(41),
        body.left(40) + u" "_s + body.mid(40),
        body.left(40) + u"-_"_s + body.mid(42),
        body.left(40) + u"é"_s + body.mid(41),
        body.chopped(1),          // padding missing
        body.chopped(4) + u"A"_s, // one character past whole groups
        u"AA==AA=="_s,            // filler in the middle
        u"A==="_s,
        body + u"\r"_s, // a carriage return is no Base64 character either
    };
    for (const QString &broken : bodies) {
        EXPECT_THROW(SessionCertificate::fingerprint(pem({broken})), std::invalid_argument)
            << broken.toStdString();
    }
}

TEST(SessionCertificate, Sha256IsLowerCaseHex)
{
    EXPECT_EQ(SessionCertificate::sha256Of({}),
              u"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"_s);
    EXPECT_EQ(SessionCertificate::sha256Of("abc"),
              u"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"_s);
}
