#include "messages/message_scan.h"
#include "messages/message_store.h"
#include "messages/sender_filter.h"
#include "messages/text_arena.h"

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace korvis {

namespace {

// A scan with at least this many candidates still to read once the snapshot is in reads the
// rest in two halves, one on each thread.
constexpr qint64 candidatesWorthSplitting = 20 * MessageStore::batchSize;

// Reads the batches of the row-id range (after, upTo] in order, each from the highest row id
// of the one before, until a batch comes back short, and keeps their candidates.
class BatchReader
{
public:
    BatchReader(const MessageStore &store, qint64 after, qint64 upTo)
        : m_store(store)
        , m_after(after)
        , m_upTo(upTo)
    {}

    bool isDone() const { return m_ended || m_after >= m_upTo; }
    qint64 after() const { return m_after; }
    qint64 upTo() const { return m_upTo; }
    // Rows that the batches returned (before any was skipped, rows without a sender included).
    qint64 rowsRead() const { return m_rowsRead; }
    QList<RawRecord> &records() { return m_records; }

    // A lower upper bound, for the rest of the batches.
    void limitTo(qint64 upTo) { m_upTo = std::min(m_upTo, upTo); }

    // Reads the next batch; returns its lower bound.
    qint64 readNext()
    {
        const qint64 batchAfter = m_after;
        MessageBatch batch = m_store.readBatch(m_after, m_upTo, m_texts);
        m_rowsRead += batch.rowsFetched;
        for (RawMessage &message : batch.messages) {
            if (message.text.isEmpty() || SenderFilter::isPersonalNumber(message.sender))
                continue;
            m_records.append({message.rowId, std::move(message.sender), std::move(message.text),
                              unixMillisecondsFromAppleDate(message.appleDate)});
        }
        // Counted by what the statement returned, so rows without a sender (which the store
        // leaves out) neither end the scan early nor keep it from moving past them.
        if (batch.rowsFetched == 0) {
            m_ended = true;
        } else if (batch.lastRowId <= m_after) {
            // The next batch would return these rows again, and so on without end.
            throw MessageStoreException(MessageStoreErrorKind::query,
                                        QStringLiteral("the ROWID column of the message table "
                                                       "does not order its rows"));
        } else {
            m_after = batch.lastRowId;
        }
        if (batch.rowsFetched < MessageStore::batchSize)
            m_ended = true;
        return batchAfter;
    }

private:
    const MessageStore &m_store;
    qint64 m_after;
    qint64 m_upTo;
    bool m_ended = false;
    qint64 m_rowsRead = 0;
    QList<RawRecord> m_records;
    TextArena m_texts;
};

// Runs `work` on another thread, keeping a failure for the one that waits for it.
class Helper
{
public:
    template<typename Work>
    explicit Helper(Work work)
        : m_run(QtConcurrent::run([this, work = std::move(work)]() mutable {
            try {
                work();
            } catch (...) {
                m_failure = std::current_exception();
            }
        }))
    {}

    // Waits on every way out: the work refers to what the waiting thread holds.
    ~Helper() { m_run.waitForFinished(); }

    Helper(const Helper &) = delete;
    Helper &operator=(const Helper &) = delete;

    bool isFinished() const { return m_run.isFinished(); }

    // Waits; rethrows the work's failure.
    void finish()
    {
        m_run.waitForFinished();
        if (m_failure)
            std::rethrow_exception(m_failure);
    }

private:
    std::exception_ptr m_failure;
    QFuture<void> m_run;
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
// scan would never have read). The second thread is then free: when many candidates remain,
// it reads the upper half of the rest in batches of its own, while this one reads the lower
// half; its rows count in the reports as they come, and its candidates follow this thread's.
QList<RawRecord> readMessages(const MessageSource &source, const ScanProgress &progress)
{
    const MessageStore store(source);
    std::optional<MessageSnapshot> snapshot;
    MessageSnapshot taken;
    Helper snapshotRun([&store, &taken] { taken = store.snapshot(); });
    // A failed snapshot is the scan's failure, as when it comes first.
    const auto takeSnapshot = [&] {
        snapshotRun.finish();
        snapshot = taken;
    };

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

    QList<RawRecord> records;
    try {
        BatchReader reader(store, 0, store.highestRowId());
        std::unique_ptr<BatchReader> upperHalf;
        std::atomic<qint64> upperRowsRead = 0;
        std::atomic<qint64> upperCandidates = 0;
        std::unique_ptr<Helper> upperRun;
        while (!reader.isDone()) {
            const HeldReport held{reader.readNext(), reader.rowsRead() + upperRowsRead,
                                  reader.records().size() + upperCandidates};
            if (snapshot)
                report(held);
            else
                heldReports.push_back(held);
            if (snapshot || reader.isDone() || !snapshotRun.isFinished())
                continue;

            takeSnapshot();
            if (snapshot->count == 0)
                return {}; // nothing to read: the batches read meanwhile go unreported
            passOnHeldReports();
            reader.limitTo(snapshot->maxRowId);
            // Every candidate but those with empty text: growing the list as it fills would
            // copy it several times over.
            reader.records().reserve(snapshot->count);
            if (snapshot->count - reader.records().size() < candidatesWorthSplitting
                || reader.isDone())
                continue;
            const qint64 middle = reader.after() + (reader.upTo() - reader.after()) / 2;
            upperHalf = std::make_unique<BatchReader>(store, middle, reader.upTo());
            reader.limitTo(middle);
            // Room for every candidate left, of which it reads about half: the pages it never
            // fills are never touched, while growing would copy it and leave the old copies
            // behind in this thread's part of the heap.
            upperHalf->records().reserve(snapshot->count - reader.records().size());
            upperRun = std::make_unique<Helper>([&] {
                while (!upperHalf->isDone()) {
                    upperHalf->readNext();
                    upperRowsRead = upperHalf->rowsRead();
                    upperCandidates = upperHalf->records().size();
                }
            });
        }
        if (!snapshot)
            takeSnapshot();
        if (upperRun) {
            upperRun->finish();
            reader.records().append(std::move(upperHalf->records()));
            if (progress)
                progress(reader.rowsRead() + upperHalf->rowsRead(), reader.records().size());
        }
        records = std::move(reader.records());
    } catch (...) {
        if (!snapshot)
            takeSnapshot();
        throw;
    }
    if (snapshot->count == 0)
        return {};
    passOnHeldReports();
    // Only rows added while the scan ran lie past the snapshot; it does not read them.
    while (!records.isEmpty() && records.back().rowId > snapshot->maxRowId)
        records.removeLast();
    return records;
}

} // namespace korvis
