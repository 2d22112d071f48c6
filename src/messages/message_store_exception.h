#pragma once

#include <exception>
#include <optional>

#include <QByteArray>
#include <QString>

namespace korvis {

enum class MessageStoreErrorKind { denied, missing, cannotOpen, query };

// A failure to read the Messages database, typed by what the user can do about it.
class MessageStoreException : public std::exception
{
public:
    explicit MessageStoreException(MessageStoreErrorKind kind,
                                   std::optional<QString> detail = std::nullopt);

    // A failure that SQLite reported outside a statement, typically while opening: refused
    // access (permission, cannot open, authorization) is `denied`, anything else `cannotOpen`
    // with SQLite's message. The extended result code is reduced to its primary code.
    static MessageStoreException fromSqliteFailure(int resultCode, const QString &sqliteMessage);

    MessageStoreErrorKind kind() const noexcept { return m_kind; }
    // SQLite's own message, given for `cannotOpen` and `query`.
    const std::optional<QString> &detail() const noexcept { return m_detail; }
    // The text shown to the user.
    QString message() const;
    const char *what() const noexcept override { return m_what.constData(); }

private:
    MessageStoreErrorKind m_kind;
    std::optional<QString> m_detail;
    QByteArray m_what;
};

} // namespace korvis
