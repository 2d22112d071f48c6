#include "messages/message_scan.h"
#include "messages/message_store.h"
#include "messages/sender_filter.h"
#include "messages/text_arena.h"

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <atomic>
#include <exception>
#include <optional>
#include <vector>

namespace korvis {

namespace {

// A scan over at least this many row ids reads the upper half of them on a second thread.
constexpr qint64 rowIdsWorthSplitting = 20 * MessageStore::batchSize;
// The most candidates a list of them takes room for before it fills: 512 MiB of address space.
constexpr qint64 candidatesReservedAtMost = qint64(1) << 23;

// Reads the batches of the row-id range (after, upTo] in order, each from the highest row id
// of the one before, until a batch comes back short, and keeps their candidates.
class BatchReader
{
public:
    // Takes room for `roomFor` candidates (capped) at once: the count is not known beforehand,
    // and a list that grew as it filled would be copied over and over. Room for a candidate
    // per row id is more than most ranges need, but the pages it never fills are never touched.
    BatchReader(const MessageStore &store, qint64 after, qint64 upTo, qint64 roomFor)
        : m_reads(store)
        , m_after(after)
        , m_upTo(upTo)
    {
        m_records.reserve(std::clamp<qint64>(roomFor, 0, candidatesReservedAtMost));
    }

    bool isDone() const { return m_ended || m_after >= m_upTo; }
    // Rows that the batches returned (before any was skipped, rows without a sender included).
    qint64 rowsRead() const { return m_rowsRead; }
    // Rows whose sender is not a personal number, those with empty text included.
    qint64 candidateRows() const { return m_candidateRows; }
    QList<RawRecord> &records() { return m_records; }

    // Reads the next batch; returns whether the statement returned any row.
    bool readNext()
    {
        MessageBatch batch = m_reads.read(m_after, m_upTo, m_texts);
        m_rowsRead += batch.rowsFetched;
        for (RawMessage &message : batch.messages) {
            if (SenderFilter::isPersonalNumber(message.sender))
                continue;
            ++m_candidateRows;
            if (message.text.isEmpty())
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
        return batch.rowsFetched > 0;
    }

private:
    MessageStore::BatchReads m_reads;
    qint64 m_after;
    qint64 m_upTo;
    bool m_ended = false;
    qint64 m_rowsRead = 0;
    qint64 m_candidateRows = 0;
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

struct Report
{
    qint64 rowsRead;
    qint64 candidates;
};

} // namespace

// The scan reads up to the table's highest row id as it stands when the scan starts, which
// rows added meanwhile lie past. A long range is split in two halves, the lower read on this
// thread, the upper on a second one; the reports come from this thread, counting the rows of
// both halves as they come, and a last one gives the totals once both are read. The reports
// are held back until a row of a sender that is not a personal number shows up, so that a scan
// that finds none reports nothing at all; a batch that returned no row reports nothing.
QList<RawRecord> readMessages(const MessageSource &source, const ScanProgress &progress)
{
    const MessageStore store(source);
    const qint64 highest = store.highestRowId();
    const qint64 middle = highest >= rowIdsWorthSplitting ? highest / 2 : highest;

    // The lower half's list takes the upper half's candidates at the end.
    BatchReader lower(store, 0, middle, highest);
    std::optional<BatchReader> upper;
    std::atomic<qint64> upperRowsRead = 0;
    std::atomic<qint64> upperCandidateRows = 0;
    std::atomic<qint64> upperCandidates = 0;
    std::optional<Helper> upperRun;
    if (middle < highest) {
        upper.emplace(store, middle, highest, highest - middle);
        upperRun.emplace([&] {
            while (!upper->isDone()) {
                upper->readNext();
                upperCandidateRows = upper->candidateRows();
                upperCandidates = upper->records().size();
                upperRowsRead = upper->rowsRead();
            }
        });
    }

    std::vector<Report> heldReports;
    const auto passOnHeldReports = [&] {
        for (const Report &held : heldReports)
            progress(held.rowsRead, held.candidates);
        heldReports.clear();
    };
    while (!lower.isDone()) {
        if (!lower.readNext() || !progress)
            continue;
        const Report report{lower.rowsRead() + upperRowsRead,
                            lower.records().size() + upperCandidates};
        if (lower.candidateRows() + upperCandidateRows == 0) {
            heldReports.push_back(report);
            continue;
        }
        passOnHeldReports();
        progress(report.rowsRead, report.candidates);
    }
    if (upperRun)
        upperRun->finish();

    const qint64 candidateRows = lower.candidateRows() + (upper ? upper->candidateRows() : 0);
    if (candidateRows == 0)
        return {};
    passOnHeldReports();
    QList<RawRecord> records = std::move(lower.records());
    if (upper) {
        records.append(std::move(upper->records()));
        if (progress)
            progress(lower.rowsRead() + upper->rowsRead(), records.size());
    }
    return records;
}

} // namespace korvis
