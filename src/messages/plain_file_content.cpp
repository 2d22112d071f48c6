/*
 * Opens a database file by path and serves its bytes by offset, or throws an exception that tells
 * a missing file from a refused one. The descriptor passes from RegularFile to the returned
 * object, which closes it when the last shared reference goes.
 */
#include <cerrno>

#include <unistd.h>

#include "messages/database_content.h"
#include "messages/message_store_exception.h"
#include "system/positioned_read.h"
#include "system/regular_file.h"

namespace korvis {

namespace {

class PlainFileContent final : public DatabaseContent
{
public:
    PlainFileContent(int descriptor, qint64 size)
        : m_descriptor(descriptor)
        , m_size(size)
    {}
    ~PlainFileContent() override { ::close(m_descriptor); }
    // A copy would close the same descriptor a second time.
    PlainFileContent(const PlainFileContent &) = delete;
    PlainFileContent &operator=(const PlainFileContent &) = delete;

    qint64 size() const override { return m_size; }

    bool read(qint64 offset, char *into, qint64 length) const noexcept override
    {
        return readFully(m_descriptor, offset, into, length);
    }

private:
    int m_descriptor;
    qint64 m_size;
};

} // namespace

SharedDatabaseContent plainFileContent(const QString &path)
{
    RegularFile file(path);
    if (file.isOpen())
        return std::make_shared<PlainFileContent>(file.release(), file.size());
    // ENOTDIR means that an earlier part of the path is no directory, so no file can be there
    // either. Other errors, such as EACCES, become denied.
    if (file.outcome() != RegularFile::Outcome::failed || file.error() == ENOENT
        || file.error() == ENOTDIR)
        throw MessageStoreException(MessageStoreErrorKind::missing);
    throw MessageStoreException(MessageStoreErrorKind::denied);
}

} // namespace korvis
