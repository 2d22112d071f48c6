/*
 * Turns a Messages database, either the one --db names or a temporary sample copy, into a phone
 * backup folder. The command rejects bad option combinations first, then reads the database and
 * its write-ahead log, if there is one, whole into memory, takes a password when a file for it is
 * named, and hands it all to the backup writer.
 */
#include <cstring>
#include <string>

#include <QFile>
#include <QFileInfo>

#include "app/demo_database.h"
#include "backup/backup_writer.h"
#include "cli/commands.h"
#include "cli/password_input.h"
#include "system/regular_file.h"

namespace korvis::cli {

namespace {

// --db may name anything: a named pipe there would block the read until some writer came.
QByteArray fileBytes(const QString &path)
{
    // RegularFile owns the descriptor and the QFile only borrows it, hence DontCloseHandle.
    // Declared first, it is destroyed last, after the QFile that reads through it.
    const RegularFile opened(path);
    QFile file;
    if (!opened.isOpen()
        || !file.open(opened.descriptor(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
        const std::string reason =
            opened.outcome() == RegularFile::Outcome::failed ? std::strerror(opened.error())
            : opened.isOpen()                                ? file.errorString().toStdString()
                              : "it is " + opened.whatStandsThere().toStdString();
        throw std::runtime_error("Couldn't read " + path.toStdString() + ": " + reason);
    }
    return file.readAll();
}

} // namespace

int demoBackupCommand(const CliContext &context)
{
    if (!context.arguments.isEmpty())
        throw UsageError("demo-backup takes no arguments");
    if (!context.options.isSet(QStringLiteral("out")))
        throw UsageError("demo-backup needs --out DIR");
    if (context.options.isSet(QStringLiteral("demo"))
        && context.options.isSet(QStringLiteral("db")))
        throw UsageError("give either --db or --demo, not both");
    const QString database = context.options.isSet(QStringLiteral("db"))
                                 ? context.options.value(QStringLiteral("db"))
                                 : DemoDatabase::temporaryCopy();
    backup::BackupWriterOptions options;
    options.folder = context.options.value(QStringLiteral("out"));
    options.smsDatabase = fileBytes(database);
    // SQLite can hold recent commits in the -wal file until a checkpoint, so leaving it out could
    // lose the newest messages.
    if (QFileInfo(database + QStringLiteral("-wal")).isFile())
        options.smsWal = fileBytes(database + QStringLiteral("-wal"));
    if (context.options.isSet(QStringLiteral("password-file"))) {
        options.password = readPassword(context, {});
    }
    backup::writeBackup(options);
    // Zeroing the bytes leaves the optional engaged, so the message below can still tell an
    // encrypted backup from a plain one.
    if (options.password)
        options.password->fill('\0');
    context.out << "Wrote a" << (options.password ? "n encrypted" : " plain") << " phone backup of "
                << options.deviceName << " to " << options.folder << '\n';
    return success;
}

} // namespace korvis::cli
