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

// Parses every record and returns the messages newest first. Raises ConfigError only when
// the configuration texts do not build.
QList<ScannedMessage> parseMessages(const ParseRequest &request);

} // namespace korvis
