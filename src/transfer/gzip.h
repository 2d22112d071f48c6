#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace korvis {

// The bytes in the gzip format (RFC 1952), as a Content-Encoding: gzip body carries them.
QByteArray gzipCompress(QByteArrayView bytes);

} // namespace korvis
