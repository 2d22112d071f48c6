#include "backup/wrapped_key.h"

#include "backup/crypto.h"

namespace korvis::backup {

std::optional<WrappedKey> WrappedKey::parse(QByteArrayView bytes)
{
    // The smallest RFC 3394 wrap holds a 16-byte key.
    if (bytes.size() < 4 + 16 + crypto::keyWrapOverhead)
        return std::nullopt;
    // Going through quint8 prevents sign extension: 0xF0 becomes 240. Bytes 03 00 00 00 give class
    // 3.
    const auto byte = [&](qsizetype index) { return quint32(quint8(bytes[index])); };
    return WrappedKey{byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24,
                      bytes.sliced(4).toByteArray()};
}

QByteArray WrappedKey::serialize() const
{
    QByteArray bytes;
    bytes.reserve(4 + wrapped.size());
    // Lowest byte first, matching parse.
    for (int shift = 0; shift < 32; shift += 8)
        bytes.append(char((protectionClass >> shift) & 0xFF));
    bytes.append(wrapped);
    return bytes;
}

} // namespace korvis::backup
