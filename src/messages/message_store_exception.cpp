/*
 * Turns a failure's kind, detail and path into the text shown to the user. The constructor
 * composes that text once and keeps it as UTF-8 for what(). A SQLite result code is mapped to a
 * kind by fromSqliteFailure(), and at() builds a second exception with the path added, so its text
 * is composed anew. Some wordings change when the path is not the default one.
 */
#include "messages/message_store_exception.h"

#include <utility>

#include <sqlite3.h>

#include "messages/message_store.h"

namespace korvis {

MessageStoreException::MessageStoreException(MessageStoreErrorKind kind,
                                             std::optional<QString> detail,
                                             std::optional<QString> path)
    : m_kind(kind)
    , m_detail(std::move(detail))
    , m_path(std::move(path))
{
    // message() reads the other three members, so this comes after they are set. what() is
    // noexcept and hands out a pointer into this buffer, so the text has to be ready beforehand.
    m_what = message().toUtf8();
}

MessageStoreException MessageStoreException::fromSqliteFailure(int resultCode,
                                                               const QString &sqliteMessage)
{
    // The low byte is the primary code: SQLITE_CANTOPEN_ISDIR is 526, and 526 & 0xFF is 14,
    // SQLITE_CANTOPEN, which counts as denied.
    switch (resultCode & 0xFF) {
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
    case SQLITE_AUTH:
        return MessageStoreException(MessageStoreErrorKind::denied);
    case SQLITE_NOTADB:
        return MessageStoreException(MessageStoreErrorKind::notADatabase, sqliteMessage);
    default:
        return MessageStoreException(MessageStoreErrorKind::cannotOpen, sqliteMessage);
    }
}

MessageStoreException MessageStoreException::at(const QString &path) const
{
    return MessageStoreException(m_kind, m_detail, path);
}

QString MessageStoreException::message() const
{
    const QString detail = m_detail.value_or(QString());
    const QString path = m_path.value_or(QString());
    // The texts that say chat.db were written for the Messages database where macOS keeps it.
    // Said of a file given with --db, they would send the user looking in the wrong place.
    const bool usualPlace = !m_path || MessageStore::isDefaultPath(path);
    switch (m_kind) {
    case MessageStoreErrorKind::denied:
        return QStringLiteral("Reading ~/Library/Messages/chat.db needs Full Disk Access.");
    case MessageStoreErrorKind::missing:
        if (!usualPlace)
            return QStringLiteral("There is no file at %1.").arg(path);
        return QStringLiteral("chat.db isn't here yet \u2014 set up iMessage / SMS forwarding on "
                              "this Mac first.");
    case MessageStoreErrorKind::cannotOpen:
        return QStringLiteral("Couldn't open %1: ")
                   .arg(usualPlace ? QStringLiteral("chat.db") : path)
               + detail;
    case MessageStoreErrorKind::query:
        return QStringLiteral("Database error: ") + detail;
    case MessageStoreErrorKind::notAFile:
        // Both values go in with one arg() call, so a %2 that happens to stand in the path is not
        // replaced by the detail.
        return QStringLiteral("%1 is %2, not a Messages database.").arg(path, detail);
    case MessageStoreErrorKind::notADatabase:
        return QStringLiteral("%1 is not a database.")
            .arg(usualPlace ? QStringLiteral("chat.db") : path);
    case MessageStoreErrorKind::unreadable:
        return QStringLiteral("Couldn't read %1: %2.").arg(path, detail);
    case MessageStoreErrorKind::logNotAFile:
        return QStringLiteral("%1 is %2, not a write-ahead log.").arg(path, detail);
    }
    return QString();
}

} // namespace korvis
