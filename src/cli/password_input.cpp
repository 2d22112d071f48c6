/*
 * Obtains the password of a backup as raw bytes. --password-file wins over the prompt; without it
 * a terminal is asked with echo switched off, and with no terminal the call throws. Each route
 * ends in firstLine, so the result is trimmed the same way. The prompt keeps the terminal state
 * and the earlier signal handlers in file-level variables, where its own signal handler can reach
 * them.
 */
#include "cli/password_input.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <stdexcept>

#include <termios.h>
#include <unistd.h>

#include <QFile>

#include "system/regular_file.h"

namespace korvis::cli {

namespace {

using backup::BackupErrorKind;
using backup::BackupException;

// A password file holds one line; anything longer is not a password file.
constexpr qint64 longestPasswordFile = 64 * 1024;

// Cuts at the first line feed and then drops one carriage return, so a file with Windows line
// endings gives the same password. Spaces stay, as they may belong to it, and empty input gives an
// empty result.
QByteArray firstLine(QByteArray bytes)
{
    const qsizetype end = bytes.indexOf('\n');
    if (end >= 0)
        bytes.truncate(end);
    if (bytes.endsWith('\r'))
        bytes.chop(1);
    return bytes;
}

QByteArray lineOfStandardInput()
{
    QByteArray line;
    // getchar returns an int so that EOF stays distinct from every byte; kept in a char, the byte
    // 0xFF could be taken for the end.
    for (int character = std::getchar(); character != EOF && character != '\n';
         character = std::getchar()) {
        line.append(char(character));
        if (line.size() > longestPasswordFile)
            break;
    }
    return firstLine(line);
}

// A file of the user's naming: a named pipe, a socket or a device there is refused as a wrong
// argument rather than waited on or read.
QByteArray passwordOfFile(const QString &path)
{
    if (path == QLatin1String("-"))
        return lineOfStandardInput();
    RegularFile file(path);
    const std::string notRegular =
        "The password file " + path.toStdString() + " is not a regular file.";
    if (file.outcome() == RegularFile::Outcome::special)
        throw UsageError(notRegular);
    const bool missing = file.outcome() == RegularFile::Outcome::failed
                         && (file.error() == ENOENT || file.error() == ENOTDIR);
    if (file.outcome() == RegularFile::Outcome::folder || missing)
        throw std::runtime_error(notRegular);
    if (!file.isOpen())
        throw std::runtime_error("Couldn't read the password file " + path.toStdString() + ": "
                                 + qt_error_string(file.error()).toStdString());
    if (file.size() > longestPasswordFile)
        throw std::runtime_error("The password file " + path.toStdString()
                                 + " is too large to hold a password.");
    QFile opened;
    // release hands the descriptor over and AutoCloseHandle makes the QFile close it, so it has
    // one owner at a time.
    if (!opened.open(file.release(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        throw std::runtime_error("Couldn't read the password file " + path.toStdString() + ": "
                                 + opened.errorString().toStdString());
    return firstLine(opened.read(longestPasswordFile));
}

termios savedTerminal;
void (*interruptedHandler)(int) = SIG_DFL;
void (*terminatedHandler)(int) = SIG_DFL;

// Ctrl+C at the prompt would otherwise leave the terminal without echo; the handler that was
// there before then runs as usual.
void restoreTerminalAndStop(int signalNumber)
{
    tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
    std::signal(signalNumber, signalNumber == SIGINT ? interruptedHandler : terminatedHandler);
    std::raise(signalNumber);
}

QByteArray passwordOfPrompt(const QString &prompt)
{
    std::fputs(prompt.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    if (tcgetattr(STDIN_FILENO, &savedTerminal) != 0)
        return lineOfStandardInput();
    termios silent = savedTerminal;
    // Only echo goes off; the terminal's line mode is left as it was, so backspace still works
    // while typing.
    silent.c_lflag &= ~tcflag_t(ECHO);
    // The handlers go in before echo goes off and come out after it is back, so an interrupt in
    // between still restores the terminal from the state saved above.
    interruptedHandler = std::signal(SIGINT, restoreTerminalAndStop);
    terminatedHandler = std::signal(SIGTERM, restoreTerminalAndStop);
    tcsetattr(STDIN_FILENO, TCSANOW, &silent);
    QByteArray password = lineOfStandardInput();
    tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
    std::signal(SIGINT, interruptedHandler);
    std::signal(SIGTERM, terminatedHandler);
    // The Enter that ended the password was not echoed, so the line break is written here.
    std::fputs("\n", stderr);
    return password;
}

} // namespace

// The backup serves only to name the device in the prompt and the error. demo-backup can therefore
// pass an empty one, as it calls this only with --password-file set.
QByteArray readPassword(const CliContext &context, const backup::DeviceBackup &backup)
{
    if (context.options.isSet(QStringLiteral("password-file")))
        return passwordOfFile(context.options.value(QStringLiteral("password-file")));
    if (isatty(STDIN_FILENO))
        return passwordOfPrompt(
            QStringLiteral("Password of the backup of %1: ").arg(backup.displayName()));
    throw BackupException(BackupErrorKind::passwordNeeded,
                          QStringLiteral("The backup of %1 is encrypted: give its password with "
                                         "--password-file FILE (- for standard input), or run "
                                         "in a terminal to be asked for it.")
                              .arg(backup.displayName()));
}

} // namespace korvis::cli
