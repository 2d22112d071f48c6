#pragma once

#include <optional>
#include <stdexcept>
#include <string>

#include <sqlite3.h>

#include <QByteArray>
#include <QFile>
#include <QString>

#include "../support/qt_printing.h"

namespace korvis::testing {

// One message row; only the columns the store reads, with the SMS service unless told.
struct MessageRow
{
    qint64 rowId = 0;
    qint64 handleId = 0;
    std::optional<QString> text;
    std::optional<QByteArray> attributedBody;
    std::optional<qint64> date;
    const char *service = "SMS";
    // Stored as TEXT in the attributedBody column, to show a value of the wrong type.
    std::optional<QString> attributedBodyText;
};

// A small Messages database written with the SQLite C API, closed when the object goes away.
class TestDatabase
{
public:
    static constexpr const char *messagesTable =
        "CREATE TABLE message (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, guid TEXT,"
        " text TEXT, handle_id INTEGER DEFAULT 0, attributedBody BLOB,"
        " service TEXT, date INTEGER, is_from_me INTEGER DEFAULT 0,"
        " is_read INTEGER DEFAULT 0);";

    // `messageTable` declares the message table, for files whose schema is not the one that
    // Messages writes.
    explicit TestDatabase(const QString &path, const char *messageTable = messagesTable)
    {
        if (sqlite3_open(QFile::encodeName(path).constData(), &m_connection) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(m_connection));
        execute("CREATE TABLE handle (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, id TEXT,"
                " service TEXT);");
        execute(messageTable);
    }
    ~TestDatabase() { sqlite3_close(m_connection); }
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    sqlite3 *connection() const { return m_connection; }

    void execute(const char *statements)
    {
        if (sqlite3_exec(m_connection, statements, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(m_connection));
    }

    qint64 addHandle(const std::optional<QString> &id)
    {
        sqlite3_stmt *statement = prepare("INSERT INTO handle (id, service) VALUES (?, 'SMS')");
        bindText(statement, 1, id);
        finish(statement);
        return sqlite3_last_insert_rowid(m_connection);
    }

    void addMessage(const MessageRow &row)
    {
        sqlite3_stmt *statement =
            prepare("INSERT INTO message (ROWID, handle_id, text, attributedBody, date, service)"
                    " VALUES (?, ?, ?, ?, ?, ?)");
        sqlite3_bind_int64(statement, 1, row.rowId);
        sqlite3_bind_int64(statement, 2, row.handleId);
        bindText(statement, 3, row.text);
        if (row.attributedBody)
            sqlite3_bind_blob(statement, 4, row.attributedBody->constData(),
                              int(row.attributedBody->size()), SQLITE_TRANSIENT);
        else
            bindText(statement, 4, row.attributedBodyText);
        if (row.date)
            sqlite3_bind_int64(statement, 5, *row.date);
        sqlite3_bind_text(statement, 6, row.service, -1, SQLITE_STATIC);
        finish(statement);
    }

    // `count` SMS rows from ROWID `firstRowId` on, each with a text and the given handle, a
    // second apart in 2024.
    void addTextRows(qint64 firstRowId, int count, qint64 handleId)
    {
        execute("BEGIN");
        for (int index = 0; index < count; ++index)
            addMessage({firstRowId + index,
                        handleId,
                        QStringLiteral("row %1").arg(index),
                        {},
                        731'000'000'000'000'000 + 1'000'000'000LL * index});
        execute("COMMIT");
    }

private:
    sqlite3_stmt *prepare(const char *text)
    {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(m_connection, text, -1, &statement, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(m_connection));
        return statement;
    }

    static void bindText(sqlite3_stmt *statement, int position, const std::optional<QString> &text)
    {
        if (!text)
            return;                             // unbound parameters are NULL
        const QByteArray utf8 = text->toUtf8(); // keeps embedded NUL characters
        sqlite3_bind_text(statement, position, utf8.constData(), int(utf8.size()),
                          SQLITE_TRANSIENT);
    }

    void finish(sqlite3_stmt *statement)
    {
        const int result = sqlite3_step(statement);
        sqlite3_finalize(statement);
        if (result != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(m_connection));
    }

    sqlite3 *m_connection = nullptr;
};

} // namespace korvis::testing
