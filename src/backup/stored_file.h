#pragma once

#include <memory>

#include <QString>
#include <QtGlobal>

namespace korvis::backup {

// A file of the backup, opened once and read with positioned reads, which several threads
// may make at once. It is never written.
class StoredFile
{
public:
    // `link`: a component of the path inside the backup is a link, which is never followed.
    enum class OpenError { missing, denied, link };

    // The file `relativePath` ("3d/3d0d…", "Manifest.db") of the backup in `folder`, each of
    // its components opened without following a link. Null, with `error` set, when there is
    // no regular file there or it may not be read.
    static std::shared_ptr<const StoredFile> open(const QString &folder,
                                                  const QString &relativePath, OpenError *error);
    // The file at `path`, directly in its backup's folder.
    static std::shared_ptr<const StoredFile> open(const QString &path, OpenError *error);

    ~StoredFile();
    StoredFile(const StoredFile &) = delete;
    StoredFile &operator=(const StoredFile &) = delete;

    qint64 size() const { return m_size; }
    // False unless all `length` bytes at `offset` were read.
    bool readAt(qint64 offset, char *into, qint64 length) const noexcept;

private:
    StoredFile(int descriptor, qint64 size)
        : m_descriptor(descriptor)
        , m_size(size)
    {}

    int m_descriptor;
    qint64 m_size;
};

} // namespace korvis::backup
