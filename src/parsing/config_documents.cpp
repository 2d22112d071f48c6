#include "parsing/config_documents.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <unistd.h>

#include <QDir>
#include <QFile>

#include "parsing/config_error.h"
#include "system/regular_file.h"

namespace korvis {

namespace {

// Far above any real document (the shipped ones are a few hundred KiB), far below what would
// hurt to hold: a document is read whole, then held again as UTF-16.
constexpr qsizetype documentLimit = 64 * 1024 * 1024;

[[noreturn]] void refuse(const QString &path, const std::string &reason)
{
    throw ConfigError("cannot read " + path.toStdString() + ": " + reason);
}

} // namespace

// The user names the folder, so anything may stand there under the documents' names. A named
// pipe is never waited on, a device or a folder is refused before a byte is read, and a file
// only up to the limit, even one that grows while it is read.
QByteArray readRegularFile(const QString &path)
{
    const RegularFile file(path);
    if (file.outcome() == RegularFile::Outcome::failed)
        refuse(path, std::strerror(file.error()));
    if (!file.isOpen())
        refuse(path, "it is not a regular file");
    const auto tooLarge = [&path] { refuse(path, "it is larger than 64 MiB"); };
    if (file.size() > documentLimit)
        tooLarge();

    QByteArray content;
    content.reserve(qsizetype(file.size()));
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t count = ::read(file.descriptor(), buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            refuse(path, std::strerror(errno));
        }
        if (count == 0)
            return content;
        if (content.size() + count > documentLimit)
            tooLarge();
        content.append(buffer, qsizetype(count));
    }
}

QString readTextFile(const QString &path)
{
    // The documents compiled into the program are no file of the system.
    if (path.startsWith(u':')) {
        QFile resource(path);
        if (!resource.open(QIODevice::ReadOnly))
            refuse(path, resource.errorString().toStdString());
        return QString::fromUtf8(resource.readAll());
    }
    return QString::fromUtf8(readRegularFile(path));
}

ConfigDocuments ConfigDocuments::shipped()
{
    return {readTextFile(QStringLiteral(":/configuration/banks.json")),
            readTextFile(QStringLiteral(":/configuration/sms_patterns.json"))};
}

ConfigDocuments ConfigDocuments::fromDirectory(const QString &directory)
{
    const QDir folder(directory);
    return {readTextFile(folder.filePath(QStringLiteral("banks.json"))),
            readTextFile(folder.filePath(QStringLiteral("sms_patterns.json")))};
}

} // namespace korvis
