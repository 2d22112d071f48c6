#include "messages/message_scan.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <optional>
#include <vector>

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include "messages/message_store.h"
#include "messages/sender_filter.h"
#include "text/text_arena.h"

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
    BatchReader(const MessageStore &store, const MessageSource::Version &version, qint64 after,
                qint64 upTo, qint64 roomFor)
        : m_reads(store, version)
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

// A scan that finds the database changed under it starts again this many times at most.
constexpr int restartsAtMost = 3;

// Reads the whole scan at `version` of the source; throws SourceMovedOn as soon as a batch
// finds the source at another. The scan reads up to the table's highest row id as it stands
// when the scan starts, which rows added meanwhile lie past. A long range is split in two
// halves, the lower read on this thread, the upper on a second one; either stops once the
// other failed. The reports come from this thread, counting the rows of both halves as they
// come, and a last one gives the totals once both are read. The reports are held back until a
// row of a sender that is not a personal number shows up, so that a scan that finds none
// reports nothing at all; a batch that returned no row reports nothing.
QList<RawRecord> readAtVersion(const MessageSource &source, const MessageSource::Version &version,
                               const ScanProgress &progress)
{
    const MessageStore store(source);
    const qint64 highest = store.highestRowId();
    const qint64 middle = highest >= rowIdsWorthSplitting ? highest / 2 : highest;

    // The lower half's list takes the upper half's candidates at the end.
    BatchReader lower(store, version, 0, middle, highest);
    std::optional<BatchReader> upper;
    std::atomic<bool> failed = false;
    std::atomic<qint64> upperRowsRead = 0;
    std::atomic<qint64> upperCandidateRows = 0;
    std::atomic<qint64> upperCandidates = 0;
    std::optional<Helper> upperRun;
    if (middle < highest) {
        upper.emplace(store, version, middle, highest, highest - middle);
        upperRun.emplace([&] {
            try {
                while (!upper->isDone() && !failed) {
                    upper->readNext();
                    upperCandidateRows = upper->candidateRows();
                    upperCandidates = upper->records().size();
                    upperRowsRead = upper->rowsRead();
                }
            } catch (...) {
                failed = true;
                throw;
            }
        });
    }

    std::vector<Report> heldReports;
    const auto passOnHeldReports = [&] {
        for (const Report &held : heldReports)
            progress(held.rowsRead, held.candidates);
        heldReports.clear();
    };
    try {
        while (!lower.isDone() && !failed) {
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
    } catch (...) {
        failed = true;
        throw;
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

} // namespace

// The database is read without a lock, so Messages may write it, move its log into it or put
// another file in its place while a scan runs. Every batch is read at the version that the
// scan started with, and the version is the same again once all are read; a scan that met
// another version starts again, since what it read may be a mix of two states of the files.
QList<RawRecord> readMessages(const MessageSource &source, const ScanProgress &progress)
{
    for (int restarts = 0;; ++restarts) {
        const MessageSource::Version version = source.version();
        try {
            QList<RawRecord> records = readAtVersion(source, version, progress);
            if (source.version() == version)
                return records;
        } catch (const SourceMovedOn &) {
        } catch (const MessageStoreException &) {
            // A page read while it was rewritten fails in many ways (a malformed image, a log
            // cut short); none of them tells anything of the database once it stands still.
            if (source.version() == version)
                throw;
        }
        if (restarts == restartsAtMost)
            throw MessageStoreException(
                MessageStoreErrorKind::query,
                QStringLiteral("the database kept changing while it was read; try again when "
                               "Messages is idle"),
                source.isImage() ? std::nullopt : std::optional(source.path()));
    }
}

} // namespace korvis
