#pragma once

#include <exception>
#include <optional>

#include <QByteArray>
#include <QString>

namespace korvis {

// denied, missing, cannotOpen and query as the Messages database has them; the rest name
// what a file given in its place turned out to be.
enum class MessageStoreErrorKind {
    denied,
    missing,
    cannotOpen,
    query,
    notAFile,     // a folder or another thing that holds no bytes to read
    notADatabase, // a file that SQLite does not take for a database at all
    unreadable,   // a file whose permissions keep this user from reading it
    logNotAFile   // a folder or another thing where the database's write-ahead log belongs
};

// A failure to read the Messages database, typed by what the user can do about it.
class MessageStoreException : public std::exception
{
public:
    explicit MessageStoreException(MessageStoreErrorKind kind,
                                   std::optional<QString> detail = std::nullopt,
                                   std::optional<QString> path = std::nullopt);

    // A failure that SQLite reported outside a statement, typically while opening: refused
    // access (permission, cannot open, authorization) is `denied`, a file that is no database
    // `notADatabase`, anything else `cannotOpen` with SQLite's message. The extended result
    // code is reduced to its primary code.
    static MessageStoreException fromSqliteFailure(int resultCode, const QString &sqliteMessage);

    // The same failure, concerning the database file at `path`.
    MessageStoreException at(const QString &path) const;

    MessageStoreErrorKind kind() const noexcept { return m_kind; }
    // SQLite's own message, given for `cannotOpen` and `query`; the system's reason for
    // `unreadable`; what the thing is for `notAFile` and `logNotAFile`.
    const std::optional<QString> &detail() const noexcept { return m_detail; }
    // The database file concerned (its log for `logNotAFile`); none for a database read from
    // elsewhere (a phone backup).
    const std::optional<QString> &path() const noexcept { return m_path; }
    // The text shown to the user. chat.db at its usual place goes by that name; any other
    // file is named by its path.
    QString message() const;
    const char *what() const noexcept override { return m_what.constData(); }

private:
    MessageStoreErrorKind m_kind;
    std::optional<QString> m_detail;
    std::optional<QString> m_path;
    QByteArray m_what;
};

} // namespace korvis
