#include <csignal>

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "../support/cli_process.h"
#include "../support/file_bytes.h"
#include "../support/qt_printing.h"
#include "../transfer/fake_tool.h"

using namespace Qt::StringLiterals;
using namespace korvis::testing;

namespace {

constexpr int terminatingSignals[] = {SIGINT, SIGTERM, SIGHUP};

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
}

// Preferences and temporary files go to folders of the test's own.
class InterruptedCli : public ::testing::Test
{
protected:
    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"XDG_CONFIG_HOME"_s, configuration.path());
        environment.insert(u"XDG_DATA_HOME"_s, configuration.path());
        environment.insert(u"TMPDIR"_s, temporary.path());
        return environment;
    }

    void start(QProcess &process, const QStringList &arguments,
               const QProcessEnvironment &environment)
    {
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(KORVIS_CLI_PATH), arguments);
        ASSERT_TRUE(process.waitForStarted());
    }

    // Sends the signal, and expects the program to end by it with nothing of its own left in
    // the temporary folder.
    void interrupt(QProcess &process, int signalNumber)
    {
        // One that never started has no id, and kill(0) would signal this whole process group.
        ASSERT_NE(process.processId(), 0);
        ::kill(pid_t(process.processId()), signalNumber);
        ASSERT_TRUE(process.waitForFinished(20'000));
        EXPECT_EQ(process.exitStatus(), QProcess::CrashExit)
            << "exit code " << process.exitCode() << ": "
            << process.readAllStandardError().toStdString();
        EXPECT_EQ(entriesOf(temporary.path()), QStringList());
    }

    // A database large enough that writing its export takes a while.
    static const QString &largeDatabase()
    {
        static const QTemporaryDir folder;
        static const QString path = [] {
            const QString database = folder.filePath(u"chat.db"_s);
            runCli({u"demo-db"_s, u"--out"_s, database, u"--rows"_s, u"400000"_s},
                   QProcessEnvironment::systemEnvironment());
            return database;
        }();
        return path;
    }

    QTemporaryDir configuration;
    QTemporaryDir temporary;
};

// Polls without pause: the file may live for a fraction of a second only.
bool waitForFile(const QString &path, const QProcess &process)
{
    QElapsedTimer clock;
    clock.start();
    while (!QFile::exists(path)) {
        if (process.state() == QProcess::NotRunning || clock.elapsed() > 60'000)
            return false;
        QThread::usleep(200);
    }
    return true;
}

} // namespace

// The certificate's tool writes the session's private key into a temporary folder; a signal
// while it runs must take the folder, the key and the tool with it.
TEST_F(InterruptedCli, SignalWhileTheCertificateIsMadeLeavesNoKey)
{
    const QTemporaryDir tools;
    // Writes the key where it is told, then waits as a slow machine's tool would.
    const QString tool = writeFakeTool(tools.path(), u"openssl"_s, R"(
while [ $# -gt 0 ]; do
    if [ "$1" = -keyout ]; then echo '-----BEGIN PRIVATE KEY-----' > "$2"; fi
    shift
done
exec sleep 30
)");
    QProcessEnvironment withTool = environment();
    withTool.insert(u"KORVIS_OPENSSL"_s, tool);
    for (const int signalNumber : terminatingSignals) {
        SCOPED_TRACE(signalNumber);
        QProcess process;
        start(process, {u"--demo"_s, u"send"_s, u"--listen"_s, u"127.0.0.1"_s}, withTool);
        EXPECT_TRUE(waitForFileBelow(temporary.path(), u"key.pem"_s));
        interrupt(process, signalNumber);
    }
}

// Interrupted while it writes, the export leaves both earlier files as they were and no
// temporary file of its own.
TEST_F(InterruptedCli, SignalWhileTheExportIsWrittenKeepsTheEarlierFiles)
{
    const QTemporaryDir out;
    const QByteArray earlierTransactions = "{\"amount\":\"1.0\",\"bankId\":1,\"type\":\"DEBIT\"}\n";
    const QByteArray earlierFailures = "";
    for (const int signalNumber : terminatingSignals) {
        SCOPED_TRACE(signalNumber);
        writeFile(out.filePath(u"transactions.txt"_s), earlierTransactions);
        writeFile(out.filePath(u"failed_parsings.txt"_s), earlierFailures);
        QProcess process;
        start(process, {u"--db"_s, largeDatabase(), u"export"_s, u"--out"_s, out.path()},
              environment());
        EXPECT_TRUE(waitForFile(out.filePath(u"transactions.txt.tmp"_s), process))
            << process.readAllStandardError().toStdString();
        interrupt(process, signalNumber);
        EXPECT_EQ(entriesOf(out.path()),
                  QStringList({u"failed_parsings.txt"_s, u"transactions.txt"_s}));
        EXPECT_EQ(contentOf(out.filePath(u"transactions.txt"_s)), earlierTransactions);
        EXPECT_EQ(contentOf(out.filePath(u"failed_parsings.txt"_s)), earlierFailures);
    }
}

TEST_F(InterruptedCli, SignalWhileTheBundleIsSavedKeepsTheEarlierFile)
{
    const QTemporaryDir out;
    const QString path = out.filePath(u"korvis-history.json"_s);
    const QByteArray earlier = R"({"format":"korvis.sms-history","version":1,"messages":[]})";
    for (const int signalNumber : terminatingSignals) {
        SCOPED_TRACE(signalNumber);
        writeFile(path, earlier);
        QProcess process;
        start(process, {u"--db"_s, largeDatabase(), u"bundle"_s, u"--out"_s, path}, environment());
        EXPECT_TRUE(waitForFile(path + u".tmp"_s, process))
            << process.readAllStandardError().toStdString();
        interrupt(process, signalNumber);
        EXPECT_EQ(entriesOf(out.path()), QStringList({u"korvis-history.json"_s}));
        EXPECT_EQ(contentOf(path), earlier);
    }
}
