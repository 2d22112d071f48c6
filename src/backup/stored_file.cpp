#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include "backup/stored_file.h"
#include "messages/positioned_read.h"

namespace korvis::backup {

std::shared_ptr<const StoredFile> StoredFile::open(const QString &path, OpenError *error)
{
    // A stored file is never a link: one planted there could reach outside the backup. Nor
    // may a named pipe in its place stall the open.
    const int descriptor =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (descriptor < 0) {
        *error = errno == EACCES || errno == EPERM ? OpenError::denied : OpenError::missing;
        return nullptr;
    }
    struct stat status = {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        *error = OpenError::missing;
        return nullptr;
    }
    return std::shared_ptr<const StoredFile>(new StoredFile(descriptor, qint64(status.st_size)));
}

StoredFile::~StoredFile()
{
    ::close(m_descriptor);
}

bool StoredFile::readAt(qint64 offset, char *into, qint64 length) const noexcept
{
    return readFully(m_descriptor, offset, into, length);
}

} // namespace korvis::backup
