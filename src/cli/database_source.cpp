#include "cli/database_source.h"

#include <cstdio>

#include <unistd.h>

#include <QDateTime>

#include "app/backup_messages.h"
#include "app/backup_option.h"
#include "app/default_places.h"
#include "app/demo_database.h"
#include "backup/backup_unlock.h"
#include "cli/password_input.h"

namespace korvis::cli {

namespace {

bool isSet(const CliContext &context, const char *option)
{
    return context.options.isSet(QLatin1String(option));
}

MessageSource backupSource(const CliContext &context)
{
    using namespace backup;
    const std::optional<QString> folder = BackupOption::folder(context.options);
    const QList<DeviceBackup> found = folder ? findBackups(*folder) : findStandardBackups();
    const DeviceBackup chosen = [&] {
        try {
            return chooseBackup(found, context.options.value(QStringLiteral("device")));
        } catch (const BackupException &error) {
            if (error.kind() != BackupErrorKind::ambiguousDevice)
                throw;
            throw BackupException(error.kind(),
                                  error.message() + QStringLiteral(" Give it with --device."));
        }
    }();
    if (chosen.problemKind)
        throw BackupException(*chosen.problemKind, chosen.problem);
    std::shared_ptr<const BackupKeys> keys;
    if (chosen.encrypted) {
        QByteArray password = readPassword(context, chosen);
        ProgressLine progress;
        try {
            keys = unlockBackup(chosen, password, [&progress](double done) {
                progress.show(QStringLiteral("Unlocking the backup… %1%").arg(int(done * 100)));
                return true;
            });
        } catch (...) {
            password.fill('\0');
            throw;
        }
        password.fill('\0');
    }
    try {
        return openBackupMessages(chosen, keys.get(),
                                  isSet(context, "incomplete") ? Incomplete::read
                                                               : Incomplete::refuse);
    } catch (const BackupException &error) {
        if (error.kind() != BackupErrorKind::incomplete)
            throw;
        throw BackupException(error.kind(),
                              error.message() + QStringLiteral(" Add --incomplete to do so."));
    }
}

} // namespace

bool namesSource(const CliContext &context)
{
    return isSet(context, "db") || isSet(context, "demo") || BackupOption::isGiven(context.options);
}

MessageSource messageSource(const CliContext &context)
{
    const int named = int(isSet(context, "db")) + int(isSet(context, "demo"))
                      + int(BackupOption::isGiven(context.options));
    if (named > 1)
        throw UsageError("give either --db or --demo or --backup, not more than one");
    if (isSet(context, "demo"))
        return MessageSource::databaseFile(DemoDatabase::temporaryCopy());
    if (isSet(context, "db"))
        return MessageSource::databaseFile(context.options.value(QStringLiteral("db")));
    if (named == 1)
        return backupSource(context);
    return MessageSource::databaseFile(defaultDatabasePath());
}

ProgressLine::ProgressLine()
    : m_enabled(isatty(fileno(stderr)) != 0)
{}

ProgressLine::~ProgressLine()
{
    // Also runs when an exception unwinds the scope, so the error text doesn't land behind a
    // half-drawn line.
    finish();
}

void ProgressLine::finish()
{
    if (m_shown)
        std::fputs("\r\033[K", stderr);
    m_shown = false;
}

void ProgressLine::update(qint64 rowsRead, qint64 candidates)
{
    show(QStringLiteral("Reading messages… %1 rows, %2 candidates").arg(rowsRead).arg(candidates));
}

void ProgressLine::show(const QString &text)
{
    if (!m_enabled)
        return;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // After a line drawn at 1000 ms, one at 1099 is dropped and one at 1100 is drawn; the first
    // line, or the first after finish(), is not held back.
    if (m_shown && now - m_lastShownMs < 100)
        return;
    m_lastShownMs = now;
    m_shown = true;
    std::fprintf(stderr, "\r\033[K%s", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

} // namespace korvis::cli
