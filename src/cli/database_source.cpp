#include "cli/database_source.h"

#include "app/demo_database.h"
#include "messages/message_store.h"

#include <QDateTime>

#include <cstdio>
#include <unistd.h>

namespace korvis::cli {

QString databasePath(const CliContext &context)
{
    const bool demo = context.options.isSet(QStringLiteral("demo"));
    const bool database = context.options.isSet(QStringLiteral("db"));
    if (demo && database)
        throw UsageError("give either --db or --demo, not both");
    if (demo)
        return DemoDatabase::temporaryCopy();
    if (database)
        return context.options.value(QStringLiteral("db"));
    return MessageStore::defaultPath();
}

ProgressLine::ProgressLine()
    : m_enabled(isatty(fileno(stderr)) != 0)
{}

ProgressLine::~ProgressLine()
{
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
    if (!m_enabled)
        return;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (m_shown && now - m_lastShownMs < 100)
        return;
    m_lastShownMs = now;
    m_shown = true;
    std::fprintf(stderr, "\rReading messages… %lld rows, %lld candidates",
                 static_cast<long long>(rowsRead), static_cast<long long>(candidates));
    std::fflush(stderr);
}

} // namespace korvis::cli
