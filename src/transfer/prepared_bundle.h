#pragma once

#include <QByteArray>

namespace korvis {

// The bundle as a transfer session serves it: its bytes and their gzip form, both made once,
// so that no fetch compresses anything on the event loop and every new code serves the same
// bytes.
struct PreparedBundle
{
    QByteArray bytes;
    QByteArray gzipped;

    // Compresses `bytes`. For a large bundle that takes seconds: not on the event loop.
    static PreparedBundle of(QByteArray bytes);
};

} // namespace korvis
