#include "messages/message_store.h"

#include <algorithm>
#include <array>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include <sqlite3.h>

#include <QByteArray>
#include <QByteArrayView>
#include <QDir>
#include <QFileInfo>

#include "messages/attributed_body.h"
#include "messages/sender_filter.h"
#include "sqlite/sqlite_handles.h"
#include "text/text_arena.h"

namespace korvis {

namespace {

// Both statements keep their layout: it is part of how they are logged and compared.
constexpr char snapshotStatement[] = "        SELECT m.ROWID, h.id\n"
                                     "        FROM message m\n"
                                     "        JOIN handle h ON m.handle_id = h.ROWID\n"
                                     "        WHERE m.ROWID > ?\n"
                                     "          AND (m.text IS NOT NULL OR m.attributedBody IS "
                                     "NOT NULL)\n"
                                     "          AND m.service = 'SMS';\n"
                                     "        ";

constexpr char highestRowIdStatement[] = "SELECT max(ROWID) AS highest FROM message;";

constexpr char batchStatement[] =
    "        SELECT m.ROWID, h.id, m.text, m.date, m.is_from_me, m.is_read, m.attributedBody\n"
    "        FROM message m\n"
    "        JOIN handle h ON m.handle_id = h.ROWID\n"
    "        WHERE m.ROWID > ?\n"
    "          AND m.ROWID <= ?\n"
    "          AND (m.text IS NOT NULL OR m.attributedBody IS NOT NULL)\n"
    "          AND m.service = 'SMS'\n"
    "        ORDER BY m.ROWID ASC\n"
    "        LIMIT ?;\n"
    "        ";

QString connectionMessage(sqlite3 *connection)
{
    return QString::fromUtf8(sqlite3_errmsg(connection));
}

// A file that is no database at all passes the open, which reads nothing yet, and fails at
// the first statement.
MessageStoreException queryFailure(sqlite3 *connection)
{
    const bool notADatabase = (sqlite3_extended_errcode(connection) & 0xFF) == SQLITE_NOTADB;
    return MessageStoreException(notADatabase ? MessageStoreErrorKind::notADatabase
                                              : MessageStoreErrorKind::query,
                                 connectionMessage(connection));
}

// One result row of a running statement, its columns found by name.
class ResultRow
{
public:
    ResultRow(sqlite3_stmt *statement, const int *columnIndexes)
        : m_statement(statement)
        , m_columnIndexes(columnIndexes)
    {}

    bool isNull(int column) const { return type(column) == SQLITE_NULL; }
    bool isBlob(int column) const { return type(column) == SQLITE_BLOB; }

    qint64 integer(int column) const
    {
        return sqlite3_column_int64(m_statement, m_columnIndexes[column]);
    }

    // A value of the message table's ROWID. Batches go on from the highest row id of the one
    // before, which only moves forward while row ids are integers: a table that declares its
    // own ROWID column may hold 1.5 there, which would read back as 1, time after time.
    qint64 rowId(int column) const
    {
        if (type(column) == SQLITE_INTEGER)
            return integer(column);
        QString value;
        switch (type(column)) {
        case SQLITE_FLOAT:
            value = QString::fromUtf8(utf8(column));
            break;
        case SQLITE_TEXT:
            value = u'\'' + text(column).left(40) + u'\'';
            break;
        case SQLITE_BLOB:
            value = QStringLiteral("a blob");
            break;
        default:
            value = QStringLiteral("NULL");
            break;
        }
        throw MessageStoreException(MessageStoreErrorKind::query,
                                    QStringLiteral("the ROWID column of the message table holds ")
                                        + value + QStringLiteral(", which is not an integer"));
    }

    QString text(int column) const { return QString::fromUtf8(utf8(column)); }

    QByteArrayView utf8(int column) const
    {
        const int index = m_columnIndexes[column];
        const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, index));
        return QByteArrayView(bytes, sqlite3_column_bytes(m_statement, index));
    }

    QByteArrayView blob(int column) const
    {
        const int index = m_columnIndexes[column];
        const void *bytes = sqlite3_column_blob(m_statement, index);
        return QByteArrayView(static_cast<const char *>(bytes),
                              sqlite3_column_bytes(m_statement, index));
    }

private:
    int type(int column) const { return sqlite3_column_type(m_statement, m_columnIndexes[column]); }

    sqlite3_stmt *m_statement;
    const int *m_columnIndexes;
};

// The senders of one statement, each decoded and checked once: a Messages database holds few
// senders with many messages each, so the rows of a sender share one string.
class SenderTable
{
public:
    struct Sender
    {
        QString text;
        bool personal;
    };

    const Sender &find(QByteArrayView utf8)
    {
        const std::string_view key(utf8.data(), std::size_t(utf8.size()));
        auto found = m_senders.find(key);
        if (found == m_senders.end()) {
            QString text = QString::fromUtf8(utf8);
            const bool personal = SenderFilter::isPersonalNumber(text);
            found = m_senders.emplace(std::string(key), Sender{std::move(text), personal}).first;
        }
        return found->second;
    }

private:
    struct KeyHash
    {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const
        {
            return std::hash<std::string_view>{}(key);
        }
    };

    std::unordered_map<std::string, Sender, KeyHash, std::equal_to<>> m_senders;
};

// A statement ready to run, its columns listed in `columnNames` looked up once; ResultRow then
// takes their position in that list. Every SQLite failure here is a query failure.
template<std::size_t columnCount> class PreparedSelect
{
public:
    PreparedSelect(sqlite3 *connection, const char *statementText,
                   const std::array<const char *, columnCount> &columnNames)
        : m_connection(connection)
    {
        sqlite3_stmt *prepared = nullptr;
        if (sqlite3_prepare_v2(connection, statementText, -1, &prepared, nullptr) != SQLITE_OK)
            throw queryFailure(connection);
        m_statement.reset(prepared);

        m_columnIndexes.fill(-1);
        const int resultColumns = sqlite3_column_count(prepared);
        for (int index = 0; index < resultColumns; ++index) {
            // SQL names ignore case: an undeclared rowid comes back as "rowid".
            const char *name = sqlite3_column_name(prepared, index);
            for (std::size_t wanted = 0; wanted < columnCount; ++wanted) {
                if (m_columnIndexes[wanted] < 0 && qstricmp(name, columnNames[wanted]) == 0)
                    m_columnIndexes[wanted] = index;
            }
        }
        for (std::size_t wanted = 0; wanted < columnCount; ++wanted) {
            if (m_columnIndexes[wanted] < 0)
                throw MessageStoreException(MessageStoreErrorKind::query,
                                            QStringLiteral("no result column named ")
                                                + QString::fromUtf8(columnNames[wanted]));
        }
    }

    // Runs the statement from its start with its integer parameters and hands every row to
    // `onRow`.
    void run(std::initializer_list<qint64> parameters,
             const std::function<void(const ResultRow &)> &onRow)
    {
        sqlite3_stmt *const statement = m_statement.get();
        // What a run that failed or stopped early left behind is of no further use.
        sqlite3_reset(statement);
        int position = 1;
        for (const qint64 parameter : parameters) {
            if (sqlite3_bind_int64(statement, position++, parameter) != SQLITE_OK)
                throw queryFailure(m_connection);
        }

        const ResultRow row(statement, m_columnIndexes.data());
        for (;;) {
            const int result = sqlite3_step(statement);
            if (result == SQLITE_DONE)
                return;
            if (result != SQLITE_ROW)
                throw queryFailure(m_connection);
            onRow(row);
        }
    }

private:
    sqlite3 *m_connection;
    SqliteStatement m_statement;
    std::array<int, columnCount> m_columnIndexes;
};

template<std::size_t columnCount>
void select(sqlite3 *connection, const char *statementText,
            std::initializer_list<qint64> parameters,
            const std::array<const char *, columnCount> &columnNames,
            const std::function<void(const ResultRow &)> &onRow)
{
    PreparedSelect<columnCount>(connection, statementText, columnNames).run(parameters, onRow);
}

// Runs `operation`; a failure names the database file, when the source is one.
template<typename Operation> auto namingTheSource(const MessageSource &source, Operation operation)
{
    try {
        return operation();
    } catch (const MessageStoreException &failure) {
        if (failure.path() || source.isImage())
            throw;
        throw failure.at(source.path());
    }
}

// Opens the database for one operation and closes it on every way out.
template<typename Operation> auto withDatabase(const MessageSource &source, Operation operation)
{
    return namingTheSource(source, [&] {
        const SqliteConnection connection = source.open();
        return operation(connection.get());
    });
}

enum BatchColumn {
    rowIdColumn,
    idColumn,
    textColumn,
    dateColumn,
    isFromMeColumn,
    isReadColumn,
    attributedBodyColumn
};
// is_from_me and is_read are selected (and must exist) but no later stage uses them.
constexpr std::array<const char *, 7> batchColumns = {
    "ROWID", "id", "text", "date", "is_from_me", "is_read", "attributedBody"};

} // namespace

// The senders are kept from batch to batch: a scan meets the same few in every one.
struct MessageStore::BatchReads::State
{
    SenderTable senders;
    MessageSource::Version version = {};
    SqliteConnection connection;
    std::optional<PreparedSelect<batchColumns.size()>> statement;
};

MessageStore::BatchReads::BatchReads(const MessageStore &store,
                                     std::optional<MessageSource::Version> pinned)
    : m_source(store.source())
    , m_pinned(pinned)
    , m_state(std::make_unique<State>())
{}

MessageStore::BatchReads::~BatchReads() = default;

MessageBatch MessageStore::BatchReads::read(qint64 afterRowId, qint64 upToRowId,
                                            TextArena &candidateTexts)
{
    return namingTheSource(m_source, [&] {
        State &state = *m_state;
        // Taken before the opening, so that a change meanwhile shows at the next read.
        const MessageSource::Version version = m_source.version();
        if (m_pinned && version != *m_pinned)
            throw SourceMovedOn();
        if (!state.statement || version != state.version) {
            state.statement.reset();
            state.connection = m_source.open();
            state.statement.emplace(state.connection.get(), batchStatement, batchColumns);
            state.version = version;
        }

        MessageBatch batch;
        batch.messages.reserve(batchSize);
        state.statement->run({afterRowId, upToRowId, batchSize}, [&](const ResultRow &row) {
            const qint64 rowId = row.rowId(rowIdColumn);
            ++batch.rowsFetched;
            batch.lastRowId = std::max(batch.lastRowId, rowId);
            if (row.isNull(idColumn))
                return;
            const SenderTable::Sender &sender = state.senders.find(row.utf8(idColumn));
            // The texts of bank candidates, which a load keeps, go into the arena; those of
            // personal numbers each take their own buffer, which the load lets go of.
            QString text;
            if (!row.isNull(textColumn)) {
                text = sender.personal ? row.text(textColumn).remove(QChar(0))
                                       : candidateTexts.add(row.utf8(textColumn));
            }
            if (text.isEmpty() && row.isBlob(attributedBodyColumn)) {
                text =
                    AttributedBodyDecoder::text(row.blob(attributedBodyColumn)).value_or(QString());
                if (!sender.personal)
                    text = candidateTexts.add(QStringView(text));
            }
            batch.messages.append(
                {rowId, sender.text, std::move(text),
                 row.isNull(dateColumn) ? std::nullopt : std::optional(row.integer(dateColumn))});
        });
        return batch;
    });
}

MessageStore::MessageStore(MessageSource source)
    : m_source(std::move(source))
{}

MessageStore::MessageStore(const QString &path)
    : MessageStore(MessageSource::databaseFile(path))
{}

QString MessageStore::defaultPath()
{
    return qEnvironmentVariable("HOME") + QStringLiteral("/Library/Messages/chat.db");
}

bool MessageStore::isDefaultPath(const QString &path)
{
    const auto absolute = [](const QString &file) {
        return QDir::cleanPath(QFileInfo(file).absoluteFilePath());
    };
    return absolute(path) == absolute(defaultPath());
}

MessageSnapshot MessageStore::snapshot() const
{
    return withDatabase(m_source, [](sqlite3 *connection) {
        enum Column { rowIdColumn, idColumn };
        static constexpr std::array<const char *, 2> columns = {"ROWID", "id"};

        MessageSnapshot snapshot;
        SenderTable senders;
        select(connection, snapshotStatement, {0}, columns, [&](const ResultRow &row) {
            const qint64 rowId = row.rowId(rowIdColumn);
            if (!row.isNull(idColumn) && !senders.find(row.utf8(idColumn)).personal)
                ++snapshot.count;
            snapshot.maxRowId = std::max(snapshot.maxRowId, rowId);
        });
        return snapshot;
    });
}

qint64 MessageStore::highestRowId() const
{
    return withDatabase(m_source, [](sqlite3 *connection) {
        static constexpr std::array<const char *, 1> columns = {"highest"};
        qint64 highest = 0;
        select(connection, highestRowIdStatement, {}, columns,
               [&](const ResultRow &row) { highest = row.isNull(0) ? 0 : row.rowId(0); });
        return highest;
    });
}

QList<RawMessage> MessageStore::read(qint64 afterRowId, qint64 upToRowId) const
{
    TextArena texts;
    return BatchReads(*this).read(afterRowId, upToRowId, texts).messages;
}

std::optional<QString> quickCheckProblem(const MessageSource &source)
{
    try {
        return withDatabase(source, [](sqlite3 *connection) -> std::optional<QString> {
            sqlite3_stmt *prepared = nullptr;
            if (sqlite3_prepare_v2(connection, "PRAGMA quick_check(1);", -1, &prepared, nullptr)
                != SQLITE_OK)
                return connectionMessage(connection);
            const SqliteStatement statement(prepared);
            if (sqlite3_step(prepared) != SQLITE_ROW)
                return connectionMessage(connection);
            const QString verdict =
                QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(prepared, 0)),
                                  sqlite3_column_bytes(prepared, 0));
            return verdict == QLatin1String("ok") ? std::nullopt : std::optional(verdict);
        });
    } catch (const MessageStoreException &failure) {
        return failure.detail().value_or(failure.message());
    }
}

} // namespace korvis
