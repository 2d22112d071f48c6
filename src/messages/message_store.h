#pragma once

#include <exception>
#include <memory>
#include <optional>

#include <QList>
#include <QString>
#include <QtGlobal>

#include "messages/message_source.h"
#include "messages/message_store_exception.h"

namespace korvis {

// One SMS row as read from the Messages database.
struct RawMessage
{
    qint64 rowId = 0;
    QString sender; // the handle's id, never absent
    QString text;   // the text column, or the decoded attributedBody; possibly empty
    // Nanoseconds (seconds on older systems) since 2001-01-01T00:00:00 UTC; none when NULL.
    std::optional<qint64> appleDate;

    friend bool operator==(const RawMessage &, const RawMessage &) = default;
};

struct MessageSnapshot
{
    qint64 count = 0;    // SMS rows with a sender that is not a personal number
    qint64 maxRowId = 0; // the largest ROWID among all SMS rows, whatever their sender

    friend bool operator==(const MessageSnapshot &, const MessageSnapshot &) = default;
};

// One batched read: the messages, and what the statement returned before rows without a
// sender were left out. A scan needs the latter to tell a short batch (the end) from a full
// one that lost rows to a missing sender.
struct MessageBatch
{
    QList<RawMessage> messages;
    qsizetype rowsFetched = 0;
    qint64 lastRowId = 0; // the highest ROWID the statement returned, 0 when none
};

class TextArena;

// Batch reads pinned to a version of their source found it at another.
class SourceMovedOn : public std::exception
{
public:
    const char *what() const noexcept override { return "the database changed while it was read"; }
};

// Read-only access to a Messages database: chat.db, or the SMS database of a phone backup.
// Every operation opens its source read-only, runs one statement and closes it again (but for
// batch reads, which keep theirs open while the source stands still). The file is read as
// unchanging, which takes no lock, so the Messages app is never blocked, and nothing is ever
// written. All operations throw MessageStoreException.
class MessageStore
{
public:
    static constexpr int batchSize = 1000;

    explicit MessageStore(MessageSource source);
    // The Messages database file at `path`.
    explicit MessageStore(const QString &path);

    // $HOME/Library/Messages/chat.db, with an empty HOME when it is not set.
    static QString defaultPath();
    // Whether `path` names that file, however it is written.
    static bool isDefaultPath(const QString &path);

    const MessageSource &source() const { return m_source; }

    MessageSnapshot snapshot() const;
    // The highest ROWID of the message table, whatever the row; 0 when it is empty. While the
    // file stands still, never below a snapshot's maxRowId.
    qint64 highestRowId() const;
    // At most batchSize SMS rows with afterRowId < ROWID <= upToRowId, in ascending ROWID.
    // Rows without a sender are left out; rows are not filtered for empty text or personal
    // senders here.
    QList<RawMessage> read(qint64 afterRowId, qint64 upToRowId) const;

    // Reads one after another on one thread, over one connection that is opened again only
    // once the source has changed: opening the database and preparing the statement cost about
    // a third of reading a batch. Reads that must all see the source as it stood at one
    // version are pinned to it: a read that finds the source at another throws
    // SourceMovedOn instead of opening it again.
    class BatchReads
    {
    public:
        explicit BatchReads(const MessageStore &store,
                            std::optional<MessageSource::Version> pinned = std::nullopt);
        ~BatchReads();

        // The read of read(), with the statement's own row count and highest row id. The
        // texts of rows whose sender is not a personal number are put in `candidateTexts`.
        MessageBatch read(qint64 afterRowId, qint64 upToRowId, TextArena &candidateTexts);

    private:
        struct State;
        MessageSource m_source;
        std::optional<MessageSource::Version> m_pinned;
        std::unique_ptr<State> m_state;
    };

private:
    MessageSource m_source;
};

// What SQLite's quick_check finds wrong with the source's database, which reads every page of
// it; none when it finds the database whole. One that cannot be opened or read at all gives
// SQLite's reason.
std::optional<QString> quickCheckProblem(const MessageSource &source);

} // namespace korvis
