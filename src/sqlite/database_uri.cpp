/*
 * Builds the URI in one pass over the encoded file name: "/a#b" becomes
 * "file:/a%23b?mode=ro&immutable=1".
 */
#include "sqlite/database_uri.h"

#include <QFile>

namespace korvis {

QByteArray readOnlyDatabaseUri(const QString &path)
{
    const QByteArray fileName = QFile::encodeName(path);
    QByteArray uri;
    // The 40 spare bytes cover the longer prefix (7) and the query (20), leaving room for six
    // escapes of two extra bytes each.
    uri.reserve(fileName.size() + 40);
    // Without it, "file://host/..." would read the first folder as the URI's authority.
    uri.append(fileName.startsWith("//") ? "file://" : "file:");
    for (const char byte : fileName) {
        switch (byte) {
        case '%':
            uri.append("%25");
            break;
        case '?':
            uri.append("%3F");
            break;
        case '#':
            uri.append("%23");
            break;
        default:
            uri.append(byte);
        }
    }
    uri.append("?mode=ro&immutable=1");
    return uri;
}

} // namespace korvis
