#include "messages/content_vfs.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>

#include <sqlite3.h>

#include <QString>

#include "messages/message_store_exception.h"

namespace korvis {

namespace {

constexpr char vfsName[] = "korvis-content";

// Contents waiting to be opened, by the file name their connection is opened with. SQLite
// opens the main file during sqlite3_open_v2, so an entry lives only as long as that call.
class PendingContents
{
public:
    std::string add(SharedDatabaseContent content)
    {
        const std::lock_guard lock(m_mutex);
        // Raised under the lock, so two opens at once get different names even for the same
        // content; the first is "/korvis-content-1".
        std::string name = "/korvis-content-" + std::to_string(++m_counter);
        m_contents.emplace(name, std::move(content));
        return name;
    }

    SharedDatabaseContent find(const char *name)
    {
        const std::lock_guard lock(m_mutex);
        const auto found = m_contents.find(name);
        return found == m_contents.end() ? nullptr : found->second;
    }

    void remove(const std::string &name)
    {
        const std::lock_guard lock(m_mutex);
        m_contents.erase(name);
    }

private:
    std::mutex m_mutex;
    quint64 m_counter = 0;
    std::unordered_map<std::string, SharedDatabaseContent> m_contents;
};

PendingContents &pendingContents()
{
    static PendingContents contents;
    return contents;
}

// `base` must stay the first member: SQLite knows the file only by a pointer to it, which
// contentFile casts back to the whole.
struct ContentFile
{
    sqlite3_file base;
    SharedDatabaseContent content;
};

ContentFile &contentFile(sqlite3_file *file)
{
    return *reinterpret_cast<ContentFile *>(file);
}

int closeFile(sqlite3_file *file)
{
    // SQLite owns the memory and frees it itself, so only the destructor runs here, giving up this
    // file's share of the content.
    contentFile(file).~ContentFile();
    return SQLITE_OK;
}

int readFile(sqlite3_file *file, void *buffer, int amount, sqlite3_int64 offset)
{
    const DatabaseContent &content = *contentFile(file).content;
    auto *into = static_cast<char *>(buffer);
    // Keeps the range within the content, as read() requires: of 4096 bytes, 100 asked for at 4050
    // leave 46, and at 5000 none rather than a negative count.
    const qint64 available = std::max<qint64>(0, std::min<qint64>(amount, content.size() - offset));
    if (available > 0 && !content.read(offset, into, available))
        return SQLITE_IOERR_READ;
    // Bytes 18 and 19 name the journal mode; 1 keeps SQLite from looking for a log of its own.
    for (qint64 at = std::max<qint64>(offset, 18); at < std::min<qint64>(offset + available, 20);
         ++at) {
        // A read of 100 bytes at offset 0 is patched at into[18] and into[19]; one that starts at
        // 24 never enters the loop.
        if (into[at - offset] == 2)
            into[at - offset] = 1;
    }
    if (available < amount) {
        // SQLite counts on the unread rest of the buffer being zero after a short read.
        std::memset(into + available, 0, size_t(amount - available));
        return SQLITE_IOERR_SHORT_READ;
    }
    return SQLITE_OK;
}

int refuseWrite(sqlite3_file *, const void *, int, sqlite3_int64)
{
    return SQLITE_READONLY;
}

int refuseTruncate(sqlite3_file *, sqlite3_int64)
{
    return SQLITE_READONLY;
}

int syncNothing(sqlite3_file *, int)
{
    return SQLITE_OK;
}

int fileSize(sqlite3_file *file, sqlite3_int64 *size)
{
    *size = contentFile(file).content->size();
    return SQLITE_OK;
}

int lockNothing(sqlite3_file *, int)
{
    return SQLITE_OK;
}

int noReservedLock(sqlite3_file *, int *reserved)
{
    *reserved = 0;
    return SQLITE_OK;
}

int noFileControl(sqlite3_file *, int, void *)
{
    return SQLITE_NOTFOUND;
}

int sectorSize(sqlite3_file *)
{
    return 512;
}

int deviceCharacteristics(sqlite3_file *)
{
    return SQLITE_IOCAP_IMMUTABLE;
}

// Version 1 has no shared-memory methods, which write-ahead-log mode needs, so such a database
// opens only because readFile changes its mode bytes.
const sqlite3_io_methods contentMethods = {
    1,
    closeFile,
    readFile,
    refuseWrite,
    refuseTruncate,
    syncNothing,
    fileSize,
    lockNothing,
    lockNothing,
    noReservedLock,
    noFileControl,
    sectorSize,
    deviceCharacteristics,
};

sqlite3_vfs *defaultVfs()
{
    return sqlite3_vfs_find(nullptr);
}

int openFile(sqlite3_vfs *, const char *name, sqlite3_file *file, int flags, int *outFlags)
{
    // A null pMethods tells SQLite that there is nothing to close, so it must be set before the
    // first early return.
    file->pMethods = nullptr;
    // Journals, logs and temporary files are never opened: nothing of a decrypted database may
    // be written, and a read-only database needs none of them.
    if (name == nullptr || (flags & SQLITE_OPEN_MAIN_DB) == 0)
        return SQLITE_CANTOPEN;
    SharedDatabaseContent content = pendingContents().find(name);
    if (!content)
        return SQLITE_CANTOPEN;
    new (file) ContentFile{{&contentMethods}, std::move(content)};
    if (outFlags)
        *outFlags = SQLITE_OPEN_READONLY;
    return SQLITE_OK;
}

int refuseDelete(sqlite3_vfs *, const char *, int)
{
    return SQLITE_IOERR_DELETE;
}

int nothingExists(sqlite3_vfs *, const char *, int, int *exists)
{
    *exists = 0;
    return SQLITE_OK;
}

int fullPathname(sqlite3_vfs *, const char *name, int size, char *out)
{
    // The name is passed on unchanged, because openFile looks it up by exactly the key that add()
    // made.
    sqlite3_snprintf(size, out, "%s", name);
    return SQLITE_OK;
}

void *dlOpen(sqlite3_vfs *, const char *)
{
    return nullptr;
}

void dlError(sqlite3_vfs *, int size, char *message)
{
    sqlite3_snprintf(size, message, "extensions are not loaded here");
}

void (*dlSym(sqlite3_vfs *, void *, const char *))(void)
{
    return nullptr;
}

void dlClose(sqlite3_vfs *, void *) {}

int randomness(sqlite3_vfs *, int size, char *out)
{
    // Randomness, sleep and time have nothing to do with the content, so the default VFS answers
    // for them.
    return defaultVfs()->xRandomness(defaultVfs(), size, out);
}

int sleepFor(sqlite3_vfs *, int microseconds)
{
    return defaultVfs()->xSleep(defaultVfs(), microseconds);
}

int currentTime(sqlite3_vfs *, double *now)
{
    return defaultVfs()->xCurrentTime(defaultVfs(), now);
}

int lastError(sqlite3_vfs *, int, char *)
{
    return 0;
}

sqlite3_vfs *contentVfs()
{
    static sqlite3_vfs vfs = [] {
        sqlite3_vfs made = {};
        made.iVersion = 1;
        made.szOsFile = int(sizeof(ContentFile));
        // Ample for the names made here: 16 characters and at most 20 digits.
        made.mxPathname = 64;
        made.zName = vfsName;
        made.xOpen = openFile;
        made.xDelete = refuseDelete;
        made.xAccess = nothingExists;
        made.xFullPathname = fullPathname;
        made.xDlOpen = dlOpen;
        made.xDlError = dlError;
        made.xDlSym = dlSym;
        made.xDlClose = dlClose;
        made.xRandomness = randomness;
        made.xSleep = sleepFor;
        made.xCurrentTime = currentTime;
        made.xGetLastError = lastError;
        return made;
    }();
    // Static, so registration runs once and a failure is remembered for later calls. The 0 keeps
    // this VFS from becoming the default; otherwise defaultVfs() would find it and randomness
    // would call itself without end.
    static const int registered = sqlite3_vfs_register(&vfs, 0);
    return registered == SQLITE_OK ? &vfs : nullptr;
}

} // namespace

SqliteConnection openDatabaseContent(const SharedDatabaseContent &content)
{
    if (contentVfs() == nullptr)
        throw MessageStoreException(MessageStoreErrorKind::cannotOpen,
                                    QStringLiteral("the in-memory reader could not be set up"));
    const std::string name = pendingContents().add(content);
    sqlite3 *opened = nullptr;
    // Immutable: SQLite then never asks whether the file changed and takes no lock.
    const std::string uri = "file:" + name + "?immutable=1";
    const int result =
        sqlite3_open_v2(uri.c_str(), &opened,
                        SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, vfsName);
    // Done before the result is checked, so a failed open leaves no entry behind; an opened file
    // holds its own share by now.
    pendingContents().remove(name);
    // Takes the handle before the check, since SQLite usually hands one out even when opening
    // fails.
    SqliteConnection connection(opened);
    if (result != SQLITE_OK)
        throw MessageStoreException(MessageStoreErrorKind::cannotOpen,
                                    opened ? QString::fromUtf8(sqlite3_errmsg(opened))
                                           : QString::fromUtf8(sqlite3_errstr(result)));
    // Sorting or grouping beyond memory would otherwise spill to a temporary file.
    sqlite3_exec(opened, "PRAGMA temp_store = MEMORY;", nullptr, nullptr, nullptr);
    return connection;
}

} // namespace korvis
