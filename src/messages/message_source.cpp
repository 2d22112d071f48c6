#include "messages/message_source.h"

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <optional>

#include <sqlite3.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>

#include "messages/content_vfs.h"
#include "messages/message_store.h"
#include "messages/message_store_exception.h"
#include "messages/wal_overlay.h"
#include "sqlite/database_uri.h"
#include "system/regular_file.h"

namespace korvis {

namespace {

SqliteConnection openImmutableFile(const QString &path)
{
    sqlite3 *opened = nullptr;
    // One thread uses the connection from open to close: SQLite need not lock around each call.
    const int result =
        sqlite3_open_v2(readOnlyDatabaseUri(path).constData(), &opened,
                        SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
    SqliteConnection connection(opened);
    if (result != SQLITE_OK) {
        if (!connection)
            throw MessageStoreException::fromSqliteFailure(
                result, QString::fromUtf8(sqlite3_errstr(result)));
        throw MessageStoreException::fromSqliteFailure(sqlite3_extended_errcode(opened),
                                                       QString::fromUtf8(sqlite3_errmsg(opened)));
    }
    return connection;
}

// What stands at `path` when it is not a file to read.
void requireFile(const QString &path)
{
    const QFileInfo found(path);
    if (found.isFile())
        return;
    if (!found.exists())
        throw MessageStoreException(MessageStoreErrorKind::missing, std::nullopt, path);
    throw MessageStoreException(MessageStoreErrorKind::notAFile,
                                QString::fromLatin1(found.isDir() ? "a folder" : "a special file"),
                                path);
}

// Tells a refused read from every SQLite failure, before SQLite is involved. Where macOS keeps
// chat.db, a refusal means that the program lacks Full Disk Access. Any other file may simply
// be closed to this user by its permissions, which is what the user must then hear. A pipe put
// in the file's place since it was looked at is refused too, rather than waited on.
void probeRead(const QString &path)
{
    const RegularFile file(path);
    switch (file.outcome()) {
    case RegularFile::Outcome::opened:
        return;
    case RegularFile::Outcome::folder:
    case RegularFile::Outcome::special:
        throw MessageStoreException(MessageStoreErrorKind::notAFile, file.whatStandsThere(), path);
    case RegularFile::Outcome::failed:
        break;
    }
    if (file.error() == EACCES && !MessageStore::isDefaultPath(path))
        throw MessageStoreException(MessageStoreErrorKind::unreadable,
                                    qt_error_string(file.error()), path);
    throw MessageStoreException(MessageStoreErrorKind::denied, std::nullopt, path);
}

// Whether the write-ahead log at `path` holds a frame: none when there is no file at all, a
// failure when something that is no file stands there. A log that this user may not open is
// taken by its size, so that reading it fails rather than leaving its messages out unsaid.
bool holdsFrames(const QString &path)
{
    const RegularFile log(path);
    switch (log.outcome()) {
    case RegularFile::Outcome::opened:
        return log.size() > writeAheadLogHeaderSize;
    case RegularFile::Outcome::failed:
        return QFileInfo(path).size() > writeAheadLogHeaderSize;
    case RegularFile::Outcome::folder:
    case RegularFile::Outcome::special:
        break;
    }
    throw MessageStoreException(MessageStoreErrorKind::logNotAFile, log.whatStandsThere(), path);
}

// The size, time of change, four bytes at `counterOffset`, device and inode of the file at
// `path`; -1 for each of them that cannot be read, all of them when no regular file is there.
std::array<qint64, 5> fileVersion(const QString &path, qint64 counterOffset)
{
    const RegularFile file(path);
    if (!file.isOpen())
        return {-1, -1, -1, -1, -1};
    quint32 counter = 0;
    const bool counted =
        ::pread(file.descriptor(), &counter, sizeof counter, counterOffset) == sizeof counter;
    return {file.size(), file.modifiedNanoseconds(), counted ? qint64(counter) : -1, file.device(),
            file.inode()};
}

} // namespace

class MessageSource::State
{
public:
    virtual ~State() = default;
    virtual QString path() const { return {}; }
    virtual QString description() const = 0;
    virtual QStringList warnings() const { return {}; }
    virtual SqliteConnection open() const = 0;
    virtual Version version() const = 0;
};

namespace {

// chat.db, read immutable as long as no log sits beside it. Messages keeps its newest
// transactions in chat.db-wal until a checkpoint; those are laid over the file through the
// content reader, which writes nothing, creates no -shm file and takes no lock. The overlay is
// kept while neither file changes, so that a scan's batches share one reading of the log.
class DatabaseFileState final : public MessageSource::State
{
public:
    explicit DatabaseFileState(QString path)
        : m_path(std::move(path))
    {}

    QString path() const override { return m_path; }
    QString description() const override { return m_path; }

    SqliteConnection open() const override
    {
        requireFile(m_path);
        probeRead(m_path);
        // Taken before either file is read, so that a change meanwhile shows in the next one.
        const MessageSource::Version current = version();
        if (!holdsFrames(m_path + QStringLiteral("-wal")))
            return openImmutableFile(m_path);
        return openDatabaseContent(overlay(current));
    }

    // The file's change counter moves on with every transaction written to it, where its time
    // of change may not: that moves in ticks of the clock. The log only ever grows until it
    // starts over, which gives it a time of change and a header of its own. A file put in the
    // place of either has another inode, whatever its size and times.
    MessageSource::Version version() const override
    {
        constexpr qint64 changeCounterOffset = 24;
        constexpr qint64 walSaltOffset = 16;
        const auto database = fileVersion(m_path, changeCounterOffset);
        const auto wal = fileVersion(m_path + QStringLiteral("-wal"), walSaltOffset);
        MessageSource::Version version;
        std::copy(wal.begin(), wal.end(),
                  std::copy(database.begin(), database.end(), version.begin()));
        return version;
    }

private:
    SharedDatabaseContent overlay(const MessageSource::Version &version) const
    {
        const std::lock_guard lock(m_mutex);
        if (m_overlay && m_overlayVersion == version)
            return m_overlay;
        m_overlay = applyWriteAheadLog(plainFileContent(m_path),
                                       plainFileContent(m_path + QStringLiteral("-wal")));
        m_overlayVersion = version;
        return m_overlay;
    }

    QString m_path;
    mutable std::mutex m_mutex;
    mutable SharedDatabaseContent m_overlay;
    mutable MessageSource::Version m_overlayVersion = {};
};

class ImageState final : public MessageSource::State
{
public:
    ImageState(QString description, SharedDatabaseContent content, QStringList warnings)
        : m_description(std::move(description))
        , m_content(std::move(content))
        , m_warnings(std::move(warnings))
    {}

    QString description() const override { return m_description; }
    QStringList warnings() const override { return m_warnings; }
    SqliteConnection open() const override { return openDatabaseContent(m_content); }
    // The content it shows is fixed for its life.
    MessageSource::Version version() const override { return {}; }

private:
    QString m_description;
    SharedDatabaseContent m_content;
    QStringList m_warnings;
};

} // namespace

MessageSource::MessageSource(std::shared_ptr<const State> state)
    : m_state(std::move(state))
{}

MessageSource MessageSource::databaseFile(const QString &path)
{
    return MessageSource(std::make_shared<DatabaseFileState>(path));
}

MessageSource MessageSource::databaseImage(QString description, SharedDatabaseContent database,
                                           SharedDatabaseContent wal, QStringList warnings)
{
    if (wal)
        database = applyWriteAheadLog(std::move(database), std::move(wal));
    return MessageSource(std::make_shared<ImageState>(std::move(description), std::move(database),
                                                      std::move(warnings)));
}

QString MessageSource::path() const
{
    return m_state->path();
}

QString MessageSource::description() const
{
    return m_state->description();
}

bool MessageSource::isImage() const
{
    return m_state->path().isEmpty();
}

QStringList MessageSource::warnings() const
{
    return m_state->warnings();
}

SqliteConnection MessageSource::open() const
{
    return m_state->open();
}

MessageSource::Version MessageSource::version() const
{
    return m_state->version();
}

} // namespace korvis
