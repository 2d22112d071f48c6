#include "transfer/gzip.h"

#include <stdexcept>

#include <zlib.h>

namespace korvis {

QByteArray gzipCompress(QByteArrayView bytes)
{
    z_stream stream{};
    // Window bits 15 + 16 ask zlib for the gzip wrapper instead of the zlib one.
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY)
        != Z_OK)
        throw std::runtime_error("zlib: deflateInit2 failed");

    QByteArray output;
    output.resize(qsizetype(deflateBound(&stream, uLong(bytes.size()))));
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.data()));
    stream.avail_in = uInt(bytes.size());
    stream.next_out = reinterpret_cast<Bytef *>(output.data());
    stream.avail_out = uInt(output.size());
    const int status = deflate(&stream, Z_FINISH);
    const qsizetype written = qsizetype(stream.total_out);
    deflateEnd(&stream);
    // deflateBound guarantees room for the whole stream in one call.
    if (status != Z_STREAM_END)
        throw std::runtime_error("zlib: deflate did not finish");
    output.truncate(written);
    // The bound is about the size of the input; what compression saved is given back.
    output.squeeze();
    return output;
}

} // namespace korvis
