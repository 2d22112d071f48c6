#include "messages/message_scan.h"
#include "messages/message_store.h"
#include "messages/sender_filter.h"

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <exception>
#include <optional>
#include <vector>

namespace korvis {

namespace {

struct SnapshotOutcome
{
    MessageSnapshot snapshot;
    std::exception_ptr failure;
};

// A progress report held back until the snapshot is in, with the lower bound of its batch.
struct HeldReport
{
    qint64 batchAfter;
    qint64 rowsRead;
    qint64 candidates;
};

} // namespace

// The snapshot is a pass over the whole table, as long as the batches' own, so it runs on a
// second thread while this one reads the batches, bounded meanwhile by the table's highest row
// id (which the snapshot's cannot exceed while the file stands still). Once the snapshot is in,
// it decides as if it had come first: its highest row id bounds the batches from then on, its
// count of nothing ends the scan with nothing, and the progress reports held back until then
// are passed on (all of them, but for a batch that began past its highest row id, which the
// scan would never have read). The records, the batches and the reports are those of a scan
// that takes the snapshot first.
QList<RawRecord> readMessages(const QString &path, const ScanProgress &progress)
{
    const MessageStore store(path);
    QFuture<SnapshotOutcome> snapshotRun = QtConcurrent::run([&store] {
        SnapshotOutcome outcome;
        try {
            outcome.snapshot = store.snapshot();
        } catch (...) {
            outcome.failure = std::current_exception();
        }
        return outcome;
    });
    std::optional<MessageSnapshot> snapshot;
    // Waits for the snapshot; a failure of it is the scan's failure, as when it comes first.
    const auto takeSnapshot = [&] {
        const SnapshotOutcome outcome = snapshotRun.result();
        if (outcome.failure)
            std::rethrow_exception(outcome.failure);
        snapshot = outcome.snapshot;
    };

    QList<RawRecord> records;
    std::vector<HeldReport> heldReports;
    const auto report = [&](const HeldReport &held) {
        if (progress && (!snapshot || held.batchAfter < snapshot->maxRowId))
            progress(held.rowsRead, held.candidates);
    };
    const auto passOnHeldReports = [&] {
        for (const HeldReport &held : heldReports)
            report(held);
        heldReports.clear();
    };

    try {
        qint64 upTo = store.highestRowId();
        qint64 after = 0;
        qint64 rowsRead = 0;
        while (after < upTo) {
            MessageBatch batch = store.readBatch(after, upTo);
            rowsRead += batch.rowsFetched;
            for (RawMessage &message : batch.messages) {
                if (message.text.isEmpty() || SenderFilter::isPersonalNumber(message.sender))
                    continue;
                records.append({message.rowId, std::move(message.sender), std::move(message.text),
                                unixMillisecondsFromAppleDate(message.appleDate)});
            }
            const HeldReport held{after, rowsRead, records.size()};
            if (snapshot)
                report(held);
            else
                heldReports.push_back(held);
            // Counted by what the statement returned, so rows without a sender (which the store
            // leaves out) neither end the scan early nor keep it from moving past them.
            if (batch.rowsFetched == 0)
                break;
            after = batch.lastRowId;
            if (batch.rowsFetched < MessageStore::batchSize)
                break;
            if (!snapshot && snapshotRun.isFinished()) {
                takeSnapshot();
                if (snapshot->count == 0)
                    return {}; // nothing to read: the batches read meanwhile go unreported
                passOnHeldReports();
                upTo = std::min(upTo, snapshot->maxRowId);
                // Every candidate but those with empty text: growing the list as it fills
                // would copy it several times over.
                records.reserve(snapshot->count);
            }
        }
    } catch (...) {
        // A failed snapshot is the failure the scan reports, as when it comes first.
        if (!snapshot)
            takeSnapshot();
        throw;
    }
    if (!snapshot)
        takeSnapshot();
    if (snapshot->count == 0)
        return {};
    passOnHeldReports();
    // Only rows added while the scan ran lie past the snapshot; it does not read them.
    while (!records.isEmpty() && records.back().rowId > snapshot->maxRowId)
        records.removeLast();
    return records;
}

} // namespace korvis
