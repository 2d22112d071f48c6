#include "backup/stored_file.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include "system/positioned_read.h"

#if defined(Q_OS_WIN)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace korvis::backup {

namespace {

using namespace Qt::StringLiterals;

// A descriptor, or why there is none.
struct Opened
{
    int descriptor = -1;
    StoredFile::OpenError error = StoredFile::OpenError::missing;
};

#if defined(Q_OS_WIN)

// Windows has no openat; a backup's folders are checked for links (reparse points) by name
// before the file is opened.
Opened openWithin(const QString &folder, const QStringList &components)
{
    QString path = folder;
    for (const QString &component : components) {
        path += u'/' + component;
        const QFileInfo info(path);
        if (info.isSymLink() || info.isJunction())
            return {-1, StoredFile::OpenError::link};
    }
    const int descriptor =
        ::_wopen(reinterpret_cast<const wchar_t *>(path.utf16()), _O_RDONLY | _O_BINARY);
    if (descriptor < 0)
        return {-1,
                errno == EACCES ? StoredFile::OpenError::denied : StoredFile::OpenError::missing};
    return {descriptor};
}

#else

// Why `name` in the folder `at` did not open: a link planted there, no permission, or nothing.
StoredFile::OpenError failureOf(int at, const QByteArray &name)
{
    const int cause = errno;
    struct stat status = {};
    if (::fstatat(at, name.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0
        && S_ISLNK(status.st_mode))
        return StoredFile::OpenError::link;
    return cause == EACCES || cause == EPERM ? StoredFile::OpenError::denied
                                             : StoredFile::OpenError::missing;
}

// Each component opened from the one before, from the backup's own folder down, so that a
// link planted anywhere inside the backup (a folder `3d` pointing elsewhere) is never
// followed. The backup's folder itself may be reached through one. Nor may a named pipe in
// the file's place stall the open.
Opened openWithin(const QString &folder, const QStringList &components)
{
    int at = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (at < 0)
        return {-1, errno == EACCES || errno == EPERM ? StoredFile::OpenError::denied
                                                      : StoredFile::OpenError::missing};
    for (qsizetype index = 0; index < components.size(); ++index) {
        const bool last = index + 1 == components.size();
        const QByteArray name = QFile::encodeName(components[index]);
        const int next =
            ::openat(at, name.constData(),
                     O_RDONLY | O_CLOEXEC | O_NOFOLLOW | (last ? O_NONBLOCK : O_DIRECTORY));
        if (next < 0) {
            const StoredFile::OpenError error = failureOf(at, name);
            ::close(at);
            return {-1, error};
        }
        ::close(at);
        at = next;
    }
    return {at};
}

#endif

} // namespace

std::shared_ptr<const StoredFile> StoredFile::open(const QString &folder,
                                                   const QString &relativePath, OpenError *error)
{
    const QStringList components = relativePath.split(u'/');
    for (const QString &component : components) {
        if (component.isEmpty() || component == u"."_s || component == u".."_s) {
            *error = OpenError::missing;
            return nullptr;
        }
    }
    const Opened opened = openWithin(folder, components);
    if (opened.descriptor < 0) {
        *error = opened.error;
        return nullptr;
    }
    struct stat status = {};
    if (::fstat(opened.descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(opened.descriptor);
        *error = OpenError::missing;
        return nullptr;
    }
    return std::shared_ptr<const StoredFile>(
        new StoredFile(opened.descriptor, qint64(status.st_size)));
}

std::shared_ptr<const StoredFile> StoredFile::open(const QString &path, OpenError *error)
{
    const QFileInfo file(path);
    return open(file.path(), file.fileName(), error);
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
