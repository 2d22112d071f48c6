#pragma once

#include <QList>
#include <QStringList>

#include "app/log_entry.h"

namespace korvis {

// What one load or one export came to: the lines it logged, oldest first, each also in the
// model's log. A caller that reports elsewhere than the window (the command line) prints these
// instead of reading the shared log, which other work writes to as well and which drops its
// oldest lines once full.
struct OperationSummary
{
    QList<LogEntry> lines;

    // The line that says how it ended; empty before the operation logged anything.
    QString closingLine() const { return lines.isEmpty() ? QString() : lines.last().message; }
    // The warnings among the lines, oldest first.
    QStringList warnings() const
    {
        QStringList found;
        for (const LogEntry &line : lines)
            if (line.level == LogLevel::warn)
                found.append(line.message);
        return found;
    }
};

} // namespace korvis
