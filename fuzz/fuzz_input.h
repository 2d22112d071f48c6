#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include <QByteArrayView>

namespace korvis::fuzzing {

// The fuzzer's bytes as a view.
inline QByteArrayView bytesOf(const std::uint8_t *data, std::size_t size)
{
    return QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size));
}

// Two inputs out of one: the bytes before the first NUL and the bytes after it (empty when
// there is no NUL), so that the fuzzer can grow either side independently.
inline std::pair<QByteArrayView, QByteArrayView> splitAtNul(QByteArrayView bytes)
{
    const qsizetype separator = bytes.indexOf('\0');
    if (separator < 0)
        return {bytes, {}};
    return {bytes.first(separator), bytes.sliced(separator + 1)};
}

} // namespace korvis::fuzzing
