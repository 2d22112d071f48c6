#include <csignal>

#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include "../support/cli_process.h"

using namespace korvis::testing;
using namespace Qt::StringLiterals;

namespace {

const QString noDisplayLine =
    u"korvis-export: no display to open the window on (DISPLAY and WAYLAND_DISPLAY are unset "
    "or unreachable); korvis-export-cli does the same work without one.\n"_s;

// The window program's environment with nowhere to show a window, its files in `folder`.
QProcessEnvironment withoutDisplay(const QTemporaryDir &folder)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString &name : {u"QT_QPA_PLATFORM"_s, u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s})
        environment.remove(name);
    environment.insert(u"XDG_CONFIG_HOME"_s, folder.path());
    environment.insert(u"XDG_RUNTIME_DIR"_s, folder.path());
    return environment;
}

CliRun runWindow(const QStringList &arguments, const QProcessEnvironment &environment)
{
    return runProgram(QStringLiteral(KORVIS_WINDOW_PATH), arguments, environment);
}

} // namespace

// Over SSH or in a container there is no display: the program still answers what needs none,
// and says in one line why it opens no window, instead of aborting with a core dump.
TEST(WindowProgram, WithoutADisplayAnswersHelpAndVersionAndSaysWhyItOpensNothing)
{
    const QTemporaryDir folder;
    const QProcessEnvironment environment = withoutDisplay(folder);

    const CliRun help = runWindow({u"--help"_s}, environment);
    EXPECT_EQ(help.exitCode, 0) << help.err.toStdString();
    EXPECT_TRUE(help.out.contains(u"--demo"_s)) << help.out.toStdString();
    EXPECT_TRUE(help.out.contains(u"--backup [PATH]"_s)) << help.out.toStdString();

    const CliRun version = runWindow({u"--version"_s}, environment);
    EXPECT_EQ(version.exitCode, 0) << version.err.toStdString();
    EXPECT_EQ(version.out, u"Korvis Export " KORVIS_VERSION "\n"_s);

    const struct
    {
        QStringList arguments;
        QString error;
    } refusals[] = {
        {{}, noDisplayLine},
        // The sample database is not even written.
        {{u"--demo"_s}, noDisplayLine},
        {{u"--frobnicate"_s}, u"korvis-export: Unknown option 'frobnicate'.\n"_s},
        {{u"--backup"_s, u""_s},
         u"korvis-export: --backup needs a folder: a device backup or a folder of them\n"_s},
        // After `--` a --backup is a word like any other, named as it was written.
        {{u"--"_s, u"--backup"_s}, u"korvis-export: unexpected argument: --backup\n"_s},
        {{u"--backup"_s, u"--"_s, u"/backups"_s},
         u"korvis-export: unexpected argument: /backups\n"_s},
    };
    for (const auto &refusal : refusals) {
        SCOPED_TRACE(refusal.arguments.join(u' ').toStdString());
        QProcessEnvironment temporary = environment;
        const QTemporaryDir temporaryFolder;
        temporary.insert(u"TMPDIR"_s, temporaryFolder.path());
        const CliRun run = runWindow(refusal.arguments, temporary);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, refusal.error);
        EXPECT_TRUE(QDir(temporaryFolder.path()).isEmpty());
    }

    // A display that is named but cannot be reached ends the same way, after Qt's own word.
    QProcessEnvironment unreachable = environment;
    unreachable.insert(u"DISPLAY"_s, u":4242"_s);
    const CliRun run = runWindow({}, unreachable);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.endsWith(noDisplayLine)) << run.err.toStdString();
}

// SIGTERM (timeout, systemd, logging out), SIGHUP (a closed terminal) and SIGINT skip every
// destructor; the sample database that --demo wrote to the temporary folder goes all the same.
TEST(WindowProgram, SignalsLeaveNothingInTheTemporaryFolder)
{
    for (const int signalNumber : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signalNumber);
        const QTemporaryDir folder;
        const QTemporaryDir temporary;
        QProcessEnvironment environment = withoutDisplay(folder);
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        environment.insert(u"TMPDIR"_s, temporary.path());
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(KORVIS_WINDOW_PATH), {u"--demo"_s});
        // One that never started has no id, and kill(0) would signal this whole process group.
        if (!process.waitForStarted()) {
            ADD_FAILURE() << "the window program did not start";
            continue;
        }
        EXPECT_TRUE(waitForFileBelow(temporary.path(), u"chat.db"_s));
        QThread::msleep(300); // the window is up
        ::kill(pid_t(process.processId()), signalNumber);
        EXPECT_TRUE(process.waitForFinished(20'000));
        EXPECT_EQ(process.exitStatus(), QProcess::CrashExit);
        EXPECT_EQ(QDir(temporary.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  QStringList());
    }
}

// What the benchmarks time: each probe reports its moment, and the program then ends by its
// window's close, leaving nothing in the temporary folder, also when it closes before or
// right after the sample database is written.
TEST(WindowProgram, TimingProbesReportTheirMomentAndCloseTheWindow)
{
    const struct
    {
        QString probe;
        QStringList arguments;
        QString moment;
    } runs[] = {
        {u"first-paint"_s, {}, u"firstPaintMs"_s},
        {u"first-paint"_s, {u"--demo"_s}, u"firstPaintMs"_s},
        {u"close-after-load"_s, {u"--demo"_s}, u"closeRequestMs"_s},
    };
    for (const auto &run : runs) {
        SCOPED_TRACE((run.probe + u' ' + run.arguments.join(u' ')).toStdString());
        const QTemporaryDir folder;
        const QTemporaryDir temporary;
        QProcessEnvironment environment = withoutDisplay(folder);
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        environment.insert(u"TMPDIR"_s, temporary.path());
        environment.insert(u"KORVIS_TIMING_PROBE"_s, run.probe);
        const CliRun result = runWindow(run.arguments, environment);
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        const QRegularExpression line(u"^"_s + run.moment + u" \\d+\\.\\d{3}$"_s,
                                      QRegularExpression::MultilineOption);
        EXPECT_TRUE(result.err.contains(line)) << result.err.toStdString();
        EXPECT_EQ(QDir(temporary.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  QStringList());
    }
}
