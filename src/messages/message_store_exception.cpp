#include <utility>

#include <sqlite3.h>

#include "messages/message_store_exception.h"

namespace korvis {

MessageStoreException::MessageStoreException(MessageStoreErrorKind kind,
                                             std::optional<QString> detail)
    : m_kind(kind)
    , m_detail(std::move(detail))
{
    m_what = message().toUtf8();
}

MessageStoreException MessageStoreException::fromSqliteFailure(int resultCode,
                                                               const QString &sqliteMessage)
{
    switch (resultCode & 0xFF) {
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
    case SQLITE_AUTH:
        return MessageStoreException(MessageStoreErrorKind::denied);
    default:
        return MessageStoreException(MessageStoreErrorKind::cannotOpen, sqliteMessage);
    }
}

QString MessageStoreException::message() const
{
    const QString detail = m_detail.value_or(QString());
    switch (m_kind) {
    case MessageStoreErrorKind::denied:
        return QStringLiteral("Reading ~/Library/Messages/chat.db needs Full Disk Access.");
    case MessageStoreErrorKind::missing:
        return QStringLiteral("chat.db isn't here yet \u2014 set up iMessage / SMS forwarding on "
                              "this Mac first.");
    case MessageStoreErrorKind::cannotOpen:
        return QStringLiteral("Couldn't open chat.db: ") + detail;
    case MessageStoreErrorKind::query:
        return QStringLiteral("Database error: ") + detail;
    }
    return QString();
}

} // namespace korvis
