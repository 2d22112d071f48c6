#pragma once

#include <QDirIterator>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QThread>

namespace korvis::testing {

struct CliRun
{
    int exitCode = -1; // -1 when the program crashed or did not finish
    QString out;
    QString err;
};

// Runs `program` to its end in `environment`, or ends it once `waitMs` have passed (a run
// that gets stuck then shows as one that did not finish).
inline CliRun runProgram(const QString &program, const QStringList &arguments,
                         const QProcessEnvironment &environment, int waitMs = 120'000)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForFinished(waitMs)) {
        process.kill();
        process.waitForFinished();
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// Waits up to 30 s for a file named `name` anywhere below `folder`, such as the sample database
// that a program writes into its temporary folder; says whether it came.
inline bool waitForFileBelow(const QString &folder, const QString &name)
{
    const auto found = [&] {
        return QDirIterator(folder, {name}, QDir::Files, QDirIterator::Subdirectories).hasNext();
    };
    for (int attempt = 0; attempt < 3000 && !found(); ++attempt)
        QThread::msleep(10);
    return found();
}

// Runs the command-line program to its end in `environment`.
inline CliRun runCli(const QStringList &arguments, const QProcessEnvironment &environment,
                     int waitMs = 120'000)
{
    return runProgram(QStringLiteral(KORVIS_CLI_PATH), arguments, environment, waitMs);
}

} // namespace korvis::testing
