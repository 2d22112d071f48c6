#include <optional>

#include <QLocale>

#include "app/backup_messages.h"
#include "backup/device_backup.h"
#include "cli/commands.h"
#include "messages/message_store.h"
#include "text/json_writer.h"

using namespace Qt::StringLiterals;

namespace korvis::cli {

namespace {

using backup::DeviceBackup;

// With both messages and unreadable empty, the backup is encrypted and has no known problem, which
// the text output shows as locked.
struct BackupLine
{
    DeviceBackup backup;
    std::optional<qint64> messages; // bank-candidate SMS, when the backup can be read unlocked
    QString unreadable;             // why not, for a plain backup that cannot be read
};

BackupLine describe(const DeviceBackup &backup)
{
    BackupLine line{backup, std::nullopt, backup.problem};
    if (backup.problemKind || backup.encrypted)
        return line;
    try {
        const MessageSource source = openBackupMessages(backup, nullptr, Incomplete::read);
        line.messages = MessageStore(source).snapshot().count;
    } catch (const backup::BackupException &error) {
        line.unreadable = error.message();
    } catch (const MessageStoreException &error) {
        line.unreadable = error.message();
    }
    return line;
}

QString dateText(const QDateTime &date)
{
    return date.isValid() ? date.toLocalTime().toString(u"yyyy-MM-dd HH:mm"_s) : u"no date"_s;
}

void printLine(QTextStream &out, const BackupLine &line)
{
    const DeviceBackup &backup = line.backup;
    QStringList parts = {backup.displayName()};
    if (!backup.productType.isEmpty())
        parts << backup.productType;
    parts << dateText(backup.lastBackup) << (backup.encrypted ? u"encrypted"_s : u"plain"_s)
          << (backup.complete ? u"complete"_s : u"incomplete"_s);
    if (line.messages)
        parts << u"%1 messages from banks and services"_s.arg(
            QLocale::system().toString(*line.messages));
    else if (backup.encrypted && line.unreadable.isEmpty())
        parts << u"locked"_s;
    out << parts.join(u" · "_s) << '\n';
    // As in the window's list, the reason a backup cannot be read says all that matters.
    for (const QString &warning : line.unreadable.isEmpty() ? backup.warnings : QStringList())
        out << "  " << warning << '\n';
    if (!line.unreadable.isEmpty())
        out << "  " << line.unreadable << '\n';
    out << "  " << backup.folder << '\n';
}

JsonValue warningsJson(const QStringList &warnings)
{
    JsonArray sentences;
    for (const QString &warning : warnings)
        sentences.append(warning);
    return sentences;
}

JsonValue lineJson(const BackupLine &line)
{
    const DeviceBackup &backup = line.backup;
    return JsonObject{
        {u"id"_s, backup.id},
        {u"name"_s, backup.deviceName},
        {u"model"_s, backup.productType},
        {u"lastBackup"_s, backup.lastBackup.isValid()
                              ? JsonValue(backup.lastBackup.toUTC().toString(Qt::ISODate))
                              : JsonValue()},
        {u"encrypted"_s, backup.encrypted},
        {u"complete"_s, backup.complete},
        {u"messages"_s, line.messages ? JsonValue(*line.messages) : JsonValue()},
        {u"problem"_s, line.unreadable.isEmpty() ? JsonValue() : JsonValue(line.unreadable)},
        {u"warnings"_s, warningsJson(backup.warnings)},
        {u"folder"_s, backup.folder},
    };
}

} // namespace

int backupsCommand(const CliContext &context)
{
    if (context.arguments.size() > 1)
        throw UsageError("backups takes at most one folder");
    // An empty argument is refused here and never reaches the search as a folder name.
    if (!context.arguments.isEmpty() && context.arguments.first().isEmpty())
        throw UsageError("backups needs a folder, not an empty text");
    const QList<DeviceBackup> found = context.arguments.isEmpty()
                                          ? backup::findStandardBackups()
                                          : backup::findBackups(context.arguments.first());
    JsonArray lines;
    for (const DeviceBackup &backup : found) {
        const BackupLine line = describe(backup);
        // Text is written backup by backup as each is examined, but JSON is gathered first because
        // it forms a single array.
        if (context.options.isSet(u"json"_s))
            lines.append(lineJson(line));
        else
            printLine(context.out, line);
    }
    // Written even when no backup was found, so a program reading the output still gets an array.
    if (context.options.isSet(u"json"_s))
        context.out << JsonWriter::compact(lines, JsonKeyOrder::inserted) << '\n';
    // Unreadable backups do not change the exit code, as their reasons are part of the listing.
    return success;
}

} // namespace korvis::cli
