/*
 * Serves the bytes of a regular file as database content. plainFileContent opens the file, turns
 * failures into typed exceptions, and hands the descriptor with the size found at that moment to a
 * PlainFileContent, which reads by position and closes the descriptor when destroyed.
 */
#include "messages/database_content.h"
#include "messages/message_store_exception.h"
#include "messages/positioned_read.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    // The object owns its descriptor; a copy would close the same number a second time.
    PlainFileContent(const PlainFileContent &) = delete;
    PlainFileContent &operator=(const PlainFileContent &) = delete;

    qint64 size() const override { return m_size; }

    bool read(qint64 offset, char *into, qint64 length) const noexcept override
    {
        return readFully(m_descriptor, offset, into, length);
    }

private:
    int m_descriptor;
    // Fixed at opening: later growth does not show here, and a read past the end of a shrunken
    // file returns false.
    qint64 m_size;
};

} // namespace

SharedDatabaseContent plainFileContent(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    // Non-blocking, so that a named pipe planted in place of the file cannot stall the open.
    const int descriptor = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            throw MessageStoreException(MessageStoreErrorKind::missing);
        throw MessageStoreException(MessageStoreErrorKind::denied);
    }
    // Asks the open descriptor, not the path, so the check holds for the very file that will be
    // read.
    struct stat status = {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        throw MessageStoreException(MessageStoreErrorKind::missing);
    }
    return std::make_shared<PlainFileContent>(descriptor, qint64(status.st_size));
}

} // namespace korvis
