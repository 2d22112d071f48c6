/*
 * Opens a path and then judges what was opened by the status of the descriptor, not of the path,
 * so the check and later reads concern the same file even if the name is replaced meanwhile. The
 * helpers come in a Windows and a POSIX set with the same names, which lets the class itself be
 * written once. A descriptor is kept only for a regular file; the other ways out of the
 * constructor close it or never had one.
 */
#include "system/regular_file.h"

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>

#include <QFile>

#if defined(Q_OS_WIN)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace korvis {

namespace {

#if defined(Q_OS_WIN)
// Windows has no named pipe in the file system, so no open there can wait on one.
int openToRead(const QString &path)
{
    // Without _O_BINARY the C runtime would translate line ends and change the bytes read.
    return ::_wopen(reinterpret_cast<const wchar_t *>(path.utf16()),
                    _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

using Status = struct _stat64;
int statusOf(int descriptor, Status &status)
{
    return ::_fstat64(descriptor, &status);
}

qint64 nanosecondsOfChange(const Status &status)
{
    // Whole seconds only here, so two changes within one second give the same value.
    return qint64(status.st_mtime) * 1'000'000'000;
}

int closeDescriptor(int descriptor)
{
    return ::_close(descriptor);
}

bool isRegular(const Status &status)
{
    return (status.st_mode & _S_IFMT) == _S_IFREG;
}

bool isFolder(const Status &status)
{
    return (status.st_mode & _S_IFMT) == _S_IFDIR;
}
#else
int openToRead(const QString &path)
{
    // O_NONBLOCK is what lets the open of a named pipe return without a writer.
    return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

using Status = struct stat;
int statusOf(int descriptor, Status &status)
{
    return ::fstat(descriptor, &status);
}

qint64 nanosecondsOfChange(const Status &status)
{
#if defined(Q_OS_DARWIN)
    const timespec &modified = status.st_mtimespec;
#else
    const timespec &modified = status.st_mtim;
#endif
    return qint64(modified.tv_sec) * 1'000'000'000 + modified.tv_nsec;
}

int closeDescriptor(int descriptor)
{
    return ::close(descriptor);
}

bool isRegular(const Status &status)
{
    return S_ISREG(status.st_mode);
}

bool isFolder(const Status &status)
{
    return S_ISDIR(status.st_mode);
}
#endif

} // namespace

RegularFile::RegularFile(const QString &path)
{
    const int descriptor = openToRead(path);
    if (descriptor < 0) {
        // m_outcome keeps its initial value, failed.
        m_error = errno;
        return;
    }
    Status status = {};
    if (statusOf(descriptor, status) != 0) {
        // Saved before the close, which may itself change errno.
        m_error = errno;
        closeDescriptor(descriptor);
        return;
    }
    if (!isRegular(status)) {
        m_outcome = isFolder(status) ? Outcome::folder : Outcome::special;
        closeDescriptor(descriptor);
        return;
    }
    m_outcome = Outcome::opened;
    m_descriptor = descriptor;
    m_size = qint64(status.st_size);
    m_modifiedNanoseconds = nanosecondsOfChange(status);
    m_device = qint64(status.st_dev);
    m_inode = qint64(status.st_ino);
}

RegularFile::~RegularFile()
{
    // -1 after a failed open, a refused path or release(), when there is nothing to close.
    if (m_descriptor >= 0)
        closeDescriptor(m_descriptor);
}

QString RegularFile::whatStandsThere() const
{
    return QString::fromLatin1(m_outcome == Outcome::folder ? "a folder" : "a special file");
}

int RegularFile::release()
{
    // Leaving -1 behind keeps the destructor from closing the caller's descriptor; the outcome
    // stays opened.
    return std::exchange(m_descriptor, -1);
}

} // namespace korvis
