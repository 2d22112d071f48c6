/*
 * Pairs a bundle with its gzip form, compressing before the bytes are moved away.
 */
#include "transfer/prepared_bundle.h"

#include <utility>

#include "transfer/gzip.h"

namespace korvis {

PreparedBundle PreparedBundle::of(QByteArray bytes)
{
    QByteArray gzipped = gzipCompress(bytes);
    return {std::move(bytes), std::move(gzipped)};
}

} // namespace korvis
