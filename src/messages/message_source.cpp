#include "messages/message_source.h"

#include "messages/content_vfs.h"
#include "messages/database_uri.h"
#include "messages/message_store.h"
#include "messages/message_store_exception.h"
#include "messages/wal_overlay.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <mutex>
#include <optional>
#include <tuple>

#include <fcntl.h>
#include <sys/stat.h>
#include <sqlite3.h>
#include <unistd.h>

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
// be closed to this user by its permissions, which is what the user must then hear.
void probeRead(const QString &path)
{
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor >= 0) {
        ::close(descriptor);
        return;
    }
    const int error = errno;
    if (error == EACCES && !MessageStore::isDefaultPath(path))
        throw MessageStoreException(MessageStoreErrorKind::unreadable, qt_error_string(error),
                                    path);
    throw MessageStoreException(MessageStoreErrorKind::denied, std::nullopt, path);
}

// What tells one state of a database and its log from another between two operations.
struct FileState
{
    qint64 size;
    qint64 modifiedMs;

    static FileState of(const QFileInfo &file)
    {
        return {file.size(), file.lastModified().toMSecsSinceEpoch()};
    }
    friend bool operator==(const FileState &, const FileState &) = default;
};

qint64 modifiedNanoseconds(const struct stat &status)
{
#if defined(Q_OS_DARWIN)
    const timespec &modified = status.st_mtimespec;
#else
    const timespec &modified = status.st_mtim;
#endif
    return qint64(modified.tv_sec) * 1'000'000'000 + modified.tv_nsec;
}

// The size and time of change of the file at `path`, and the four bytes at `counterOffset`;
// -1 for each of them that cannot be read.
std::array<qint64, 3> fileVersion(const QString &path, qint64 counterOffset)
{
    std::array<qint64, 3> version = {-1, -1, -1};
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return version;
    struct stat status = {};
    if (::fstat(descriptor, &status) == 0) {
        version[0] = status.st_size;
        version[1] = modifiedNanoseconds(status);
    }
    quint32 counter = 0;
    if (::pread(descriptor, &counter, sizeof counter, counterOffset) == sizeof counter)
        version[2] = counter;
    ::close(descriptor);
    return version;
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
        const QFileInfo database(m_path);
        const QFileInfo wal(m_path + QStringLiteral("-wal"));
        if (!wal.isFile() || wal.size() <= writeAheadLogHeaderSize)
            return openImmutableFile(m_path);
        return openDatabaseContent(overlay(FileState::of(database), FileState::of(wal)));
    }

    // The file's change counter moves on with every transaction written to it, where its time
    // of change may not: that moves in ticks of the clock. The log only ever grows until it
    // starts over, which gives it a time of change and a header of its own.
    MessageSource::Version version() const override
    {
        constexpr qint64 changeCounterOffset = 24;
        constexpr qint64 walSaltOffset = 16;
        const auto [size, modified, counter] = fileVersion(m_path, changeCounterOffset);
        const auto [walSize, walModified, walSalt] =
            fileVersion(m_path + QStringLiteral("-wal"), walSaltOffset);
        return {size, modified, counter, walSize, walModified, walSalt};
    }

private:
    SharedDatabaseContent overlay(const FileState &database, const FileState &wal) const
    {
        const std::lock_guard lock(m_mutex);
        if (m_overlay && m_overlayDatabase == database && m_overlayWal == wal)
            return m_overlay;
        m_overlay = applyWriteAheadLog(plainFileContent(m_path),
                                       plainFileContent(m_path + QStringLiteral("-wal")));
        m_overlayDatabase = database;
        m_overlayWal = wal;
        return m_overlay;
    }

    QString m_path;
    mutable std::mutex m_mutex;
    mutable SharedDatabaseContent m_overlay;
    mutable FileState m_overlayDatabase = {};
    mutable FileState m_overlayWal = {};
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
