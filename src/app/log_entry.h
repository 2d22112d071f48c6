#pragma once

#include <QDateTime>
#include <QString>

namespace korvis {

enum class LogLevel { info, warn, error };

struct LogEntry
{
    QDateTime time; // local wall-clock time when the line was logged
    LogLevel level = LogLevel::info;
    QString message;
};

} // namespace korvis
