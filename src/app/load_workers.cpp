/*
 * Runs the two load stages, reading the records and parsing them, each as a piece of work handed
 * to carryFailures. That creates the result, lets the work fill it and records a caught exception
 * in its failure field, which callers must therefore check.
 */
#include "app/load_workers.h"

#include "messages/message_scan.h"
#include "messages/message_store.h"

namespace korvis {

namespace {

WorkerFailure::Type failureType(const MessageStoreException &error)
{
    if (error.kind() == MessageStoreErrorKind::denied)
        return WorkerFailure::Type::accessDenied;
    // A missing file is chatDbMissing when the error names no path or the default one; at another
    // path it stays a messageStore failure.
    if (error.kind() == MessageStoreErrorKind::missing
        && (!error.path() || MessageStore::isDefaultPath(*error.path())))
        return WorkerFailure::Type::chatDbMissing;
    return WorkerFailure::Type::messageStore;
}

template<typename Result, typename Work> Result carryFailures(Work &&work)
{
    Result result;
    try {
        // Filled in place, so whatever was stored before a throw is returned beside the failure.
        work(result);
    } catch (const MessageStoreException &error) {
        result.failure = WorkerFailure{failureType(error), error.message()};
    } catch (const std::exception &error) {
        result.failure = WorkerFailure{WorkerFailure::Type::other, QString::fromUtf8(error.what())};
    }
    return result;
}

} // namespace

ScanResult scanStage(const MessageSource &source, const ScanProgress &progress)
{
    return carryFailures<ScanResult>(
        [&](ScanResult &result) { result.records = readMessages(source, progress); });
}

ParseResult parseStage(ParseRequest request, bool withSearchIndex)
{
    return carryFailures<ParseResult>([&](ParseResult &result) {
        // Parsing comes first, since the index facts and the statistics are worked out from its
        // messages.
        result.messages = parseMessages(std::move(request), &result.exhaustedRules);
        if (withSearchIndex)
            result.searchIndex = SearchIndex::factsOf(result.messages);
        result.stats = Stats(result.messages);
    });
}

} // namespace korvis
