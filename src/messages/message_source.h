#pragma once

#include <array>
#include <memory>

#include <QString>
#include <QStringList>

#include "messages/database_content.h"
#include "sqlite/sqlite_handles.h"

namespace korvis {

// Where a load reads its messages: the Messages database (chat.db) at a path, or the SMS
// database of a phone backup shown to SQLite through its contents. A cheap value to copy and
// to hand to a worker thread; every copy opens the same database. Everything after the scan is
// the same for all sources.
class MessageSource
{
public:
    // The Messages database at `path`. When a write-ahead log with committed transactions sits
    // beside it, they are read too, without writing, locking or creating any file.
    static MessageSource databaseFile(const QString &path);
    // A database shown through its contents, with the committed transactions of `wal` laid
    // over it when `wal` is not null. `description` names the source to the user (a device
    // name, say); `warnings`, one sentence each, what its reader found odd but not in its way.
    static MessageSource databaseImage(QString description, SharedDatabaseContent database,
                                       SharedDatabaseContent wal = nullptr,
                                       QStringList warnings = {});

    // The file of a Messages database source; empty for an image.
    QString path() const;
    // What the user is shown: the path of a file, the description of an image.
    QString description() const;
    bool isImage() const;
    // An image's warnings, which every load of it repeats; none for a file.
    QStringList warnings() const;

    // A read-only connection for one operation. Throws MessageStoreException.
    SqliteConnection open() const;

    // What tells the database as it stands from a later state of it, as far as can be told
    // without reading it through: when two moments give the same version, a connection opened
    // at the first still reads what is there at the second. An image never changes. Reading
    // it opens no file that could keep it waiting.
    using Version = std::array<qint64, 10>;
    Version version() const;

    class State;

private:
    explicit MessageSource(std::shared_ptr<const State> state);

    std::shared_ptr<const State> m_state;
};

} // namespace korvis
