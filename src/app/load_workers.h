#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "app/search_index.h"
#include "app/stats.h"
#include "messages/message_scan.h"
#include "parsing/parse_worker.h"
#include "records/raw_record.h"

namespace korvis {

// A failure raised inside a worker, carried back as plain values with its type and text.
struct WorkerFailure
{
    // chatDbMissing: no file where the user's Mac keeps chat.db, which on any other computer
    // is never there.
    enum class Type { accessDenied, chatDbMissing, messageStore, other };
    Type type = Type::other;
    QString text; // the user-facing message of a store failure, else the failure's own text
};

struct ScanResult
{
    QList<RawRecord> records;
    std::optional<WorkerFailure> failure;
};

struct ParseResult
{
    QList<ScannedMessage> messages;
    // Worked out from `messages` on the worker, so the event loop never pays for them: the
    // search index's facts (its texts are laid out once the load is ready) and the statistics.
    SearchIndex searchIndex;
    Stats stats{{}};
    ExhaustedRuleCounts exhaustedRules;
    std::optional<WorkerFailure> failure;
};

// The two load stages as background-worker entries: plain values in, plain values out, and
// every failure caught and carried back instead of thrown across threads.
ScanResult scanStage(const MessageSource &source, const ScanProgress &progress);
// Takes the request whole so that the records, which the messages no longer need once parsed,
// are let go before the search index claims its memory. Without `withSearchIndex` the index is
// left empty, for a caller that never searches.
ParseResult parseStage(ParseRequest request, bool withSearchIndex = true);

} // namespace korvis
