#pragma once

#include "messages/raw_record.h"
#include "parsing/transaction.h"

#include <QList>
#include <QString>

namespace korvis {

// Everything the parse stage needs, as plain values: it builds its own configuration from
// the two texts, so nothing is shared with the thread that asked.
struct ParseRequest
{
    QString banksJson;
    QString patternsJson;
    QList<RawRecord> records;
};

// Parses every record and returns the messages newest first, records received in the same
// millisecond in their scan order. The work is spread over `threadCount` threads, the calling
// one included (0: one per processor core); the list is the same for every count. Raises
// ConfigError only when the configuration texts do not build.
QList<ScannedMessage> parseMessages(const ParseRequest &request, int threadCount = 0);

} // namespace korvis
