#pragma once

#include <map>

#include <QList>
#include <QString>

#include "parsing/scanned_message.h"
#include "parsing/user_rules.h"
#include "records/raw_record.h"

namespace korvis {

// Everything the parse stage needs, as plain values: it builds its own configuration from
// the two texts, so nothing is shared with the thread that asked.
struct ParseRequest
{
    QString banksJson;
    QString patternsJson;
    QList<RawRecord> records;
    QList<UserRule> userRules;
};

// For each rule position, the number of messages whose search by that rule was abandoned at
// the matching engine's limits.
using ExhaustedRuleCounts = std::map<int, qsizetype>;

// Parses every record and returns the messages newest first, records received in the same
// millisecond in their scan order. The work is spread over `threadCount` threads, the calling
// one included (0: one per processor core); the list is the same for every count. `exhausted`,
// when given, receives the rules that gave up on some message. Raises ConfigError only when the
// configuration texts do not build. A request handed over whole (moved in) is let go of before
// the transactions are made, which lowers the peak memory of a large load.
QList<ScannedMessage> parseMessages(ParseRequest request, ExhaustedRuleCounts *exhausted = nullptr,
                                    int threadCount = 0);

} // namespace korvis
