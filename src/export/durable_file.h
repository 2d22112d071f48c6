#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>

namespace korvis {

// A file or folder could not be written; what() names it and says why.
class FileWriteError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Writes `content` to `temporaryPath`, flushes it to the disk, and renames it over `path`:
// whatever happens, `path` holds either its previous content or all of `content`. A failure
// removes the temporary file (only a crash can leave one behind). Throws FileWriteError.
void replaceFileDurably(const QString &path, const QString &temporaryPath,
                        const QByteArray &content);

} // namespace korvis
