#include "export/durable_file.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace korvis {

namespace {

[[noreturn]] void fail(const char *action, const QString &path, int error)
{
    const char *reason = std::strerror(error);
    throw FileWriteError(std::string("Couldn't ") + action + ' ' + path.toStdString() + ": "
                             + reason,
                         QString::fromLocal8Bit(reason));
}

// Data and metadata on the disk itself: on macOS fsync only reaches the drive's cache.
bool syncToDisk(int descriptor)
{
#ifdef F_FULLFSYNC
    if (fcntl(descriptor, F_FULLFSYNC) == 0)
        return true;
#endif
    return fsync(descriptor) == 0;
}

class Descriptor
{
public:
    explicit Descriptor(int descriptor)
        : m_descriptor(descriptor)
    {}
    ~Descriptor()
    {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;

    int get() const { return m_descriptor; }
    // Closing reports the last write errors of some file systems, so it is checked.
    bool close()
    {
        const int descriptor = m_descriptor;
        m_descriptor = -1;
        return ::close(descriptor) == 0;
    }

private:
    int m_descriptor;
};

void writeAll(int descriptor, const QByteArray &content, const QString &path)
{
    const char *data = content.constData();
    qsizetype remaining = content.size();
    while (remaining > 0) {
        const ssize_t written = ::write(descriptor, data, std::size_t(remaining));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            fail("write", path, errno);
        }
        data += written;
        remaining -= written;
    }
}

// The temporary name is known in advance, so whatever stands there may have been planted: a
// symbolic link would have the writing land in its target, a hard link would share an outside
// file's data, a pipe would block the open. It is removed and the file made anew; O_EXCL fails
// rather than follow anything that appears in between, and then the next try removes that.
int createFresh(const QString &temporaryPath)
{
    const QByteArray name = QFile::encodeName(temporaryPath);
    constexpr int attempts = 3;
    for (int attempt = 1;; ++attempt) {
        if (::unlink(name.constData()) != 0 && errno != ENOENT)
            fail("replace", temporaryPath, errno);
        const int descriptor =
            ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (descriptor >= 0)
            return descriptor;
        if (errno != EEXIST || attempt == attempts)
            fail("write", temporaryPath, errno);
    }
}

} // namespace

void replaceFileDurably(const QString &path, const QString &temporaryPath,
                        const QByteArray &content)
{
    const QByteArray temporaryName = QFile::encodeName(temporaryPath);
    Descriptor file(createFresh(temporaryPath));
    try {
        writeAll(file.get(), content, temporaryPath);
        if (!syncToDisk(file.get()))
            fail("flush", temporaryPath, errno);
        if (!file.close())
            fail("write", temporaryPath, errno);
        if (::rename(temporaryName.constData(), QFile::encodeName(path).constData()) != 0)
            fail("replace", path, errno);
    } catch (const FileWriteError &) {
        // On a full disk the partial file would keep holding the space that the next try needs.
        ::unlink(temporaryName.constData());
        throw;
    }
    // The rename itself is only durable once the folder's entry is on the disk.
    Descriptor folder(::open(QFile::encodeName(QFileInfo(path).path()).constData(),
                             O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() >= 0)
        syncToDisk(folder.get());
}

} // namespace korvis
