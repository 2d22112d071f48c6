#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>
#include <string>
#include <utility>

namespace korvis {

// A file or folder could not be written; what() names it and says why.
class FileWriteError : public std::runtime_error
{
public:
    explicit FileWriteError(const std::string &what, QString systemReason = {})
        : std::runtime_error(what)
        , m_systemReason(std::move(systemReason))
    {}

    // The operating system's own words for the failure, empty when it did not report one.
    const QString &systemReason() const noexcept { return m_systemReason; }

private:
    QString m_systemReason;
};

// Writes `content` to `temporaryPath`, flushes it to the disk, and renames it over `path`:
// whatever happens, `path` holds either its previous content or all of `content`. Whatever
// stands at `temporaryPath` beforehand is removed, never written through: the file is always
// made anew. A failure removes the temporary file (only a crash can leave one behind). Throws
// FileWriteError.
void replaceFileDurably(const QString &path, const QString &temporaryPath,
                        const QByteArray &content);

} // namespace korvis
