#pragma once

#include <QByteArray>
#include <QString>

namespace korvis {

// The SQLite URI filename that opens exactly the file at `path`, read-only and immutable.
// The characters that a URI path gives a meaning ('%', '?', '#') are percent-encoded, so a
// folder or file name containing them can neither point SQLite at another file nor add or
// override open options; a path starting with "//" gets an empty authority for the same reason.
QByteArray readOnlyDatabaseUri(const QString &path);

} // namespace korvis
