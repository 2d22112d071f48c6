#include "export/durable_file.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>

#include "system/termination_cleanup.h"

namespace korvis {

namespace {

// Large enough that the writes cost nothing next to the formatting, small enough that the
// buffer never weighs next to the messages it is made of.
constexpr qsizetype bufferSize = 4 * 1024 * 1024;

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

DurableFile::DurableFile(QString path, QString temporaryPath)
    : m_path(std::move(path))
    , m_temporaryPath(std::move(temporaryPath))
    , m_temporaryName(QFile::encodeName(m_temporaryPath))
    // Before the file exists, so that no moment is left in which a signal would leave it.
    , m_cleanup(std::make_unique<TerminationCleanup::Registration>(m_temporaryPath))
    , m_descriptor(createFresh(m_temporaryPath))
{}

DurableFile::~DurableFile()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
    if (!m_placed)
        ::unlink(m_temporaryName.constData());
}

void DurableFile::append(QByteArrayView bytes)
{
    if (m_buffer.size() + bytes.size() < bufferSize) {
        m_buffer.append(bytes);
        return;
    }
    // A large content is written from where it stands rather than copied first.
    writeBuffer();
    writeBytes(bytes);
}

void DurableFile::writeWhenFull()
{
    if (m_buffer.size() >= bufferSize)
        writeBuffer();
    else if (m_buffer.capacity() < bufferSize)
        m_buffer.reserve(bufferSize); // one allocation rather than a doubling series
}

void DurableFile::writeBuffer()
{
    writeBytes(m_buffer);
    m_buffer.resize(0); // keeps the capacity for the next part
}

void DurableFile::writeBytes(QByteArrayView bytes)
{
    const char *data = bytes.data();
    qsizetype remaining = bytes.size();
    while (remaining > 0) {
        const ssize_t written = ::write(m_descriptor, data, std::size_t(remaining));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            failAndRemove("write", m_temporaryPath, errno);
        }
        data += written;
        remaining -= written;
    }
}

void DurableFile::finish()
{
    writeBuffer();
    m_buffer = QByteArray();
    if (!syncToDisk(m_descriptor))
        failAndRemove("flush", m_temporaryPath, errno);
    // Closing reports the last write errors of some file systems, so it is checked.
    const int descriptor = std::exchange(m_descriptor, -1);
    if (::close(descriptor) != 0)
        failAndRemove("write", m_temporaryPath, errno);
}

void DurableFile::replace()
{
    finish();
    putInPlace();
    syncFolder();
}

void DurableFile::checkReplaceable() const
{
    if (QFileInfo(m_path).isDir())
        fail("replace", m_path, EISDIR);
}

void DurableFile::putInPlace()
{
    if (::rename(m_temporaryName.constData(), QFile::encodeName(m_path).constData()) != 0)
        failAndRemove("replace", m_path, errno);
    m_placed = true;
}

void DurableFile::syncFolder() const
{
    const int folder = ::open(QFile::encodeName(QFileInfo(m_path).path()).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return;
    syncToDisk(folder);
    ::close(folder);
}

void DurableFile::failAndRemove(const char *action, const QString &path, int error)
{
    // On a full disk the partial file would keep holding the space that the next try needs.
    ::unlink(m_temporaryName.constData());
    fail(action, path, error);
}

void replaceFileDurably(const QString &path, const QString &temporaryPath,
                        const QByteArray &content)
{
    DurableFile file(path, temporaryPath);
    file.append(content);
    file.replace();
}

} // namespace korvis
