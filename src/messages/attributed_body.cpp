#include "messages/attributed_body.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace korvis::AttributedBodyDecoder {

namespace {

// The class name of the archived string; its payload follows five bytes after it.
constexpr std::array<char, 8> marker = {'N', 'S', 'S', 't', 'r', 'i', 'n', 'g'};
constexpr qsizetype bytesSkippedAfterMarker = 5;
constexpr char16_t replacementCharacter = 0xFFFD;

qsizetype indexOf(QByteArrayView haystack, QByteArrayView needle)
{
    if (needle.isEmpty() || needle.size() > haystack.size())
        return -1;
    const auto found = std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end());
    return found == haystack.end() ? -1 : found - haystack.begin();
}

// The unsigned cast matters where char is signed: byte 0xC8 must count as 200, not -56, or the
// lengths put together from it would be wrong.
quint32 byteAt(QByteArrayView bytes, qsizetype index)
{
    return static_cast<std::uint8_t>(bytes[index]);
}

void appendCodePoint(char32_t codePoint, char16_t *&out)
{
    if (codePoint == 0)
        return; // NUL characters never reach the text
    if (codePoint < 0x10000) {
        *out++ = static_cast<char16_t>(codePoint);
        return;
    }
    // Split into a surrogate pair: U+1F600 leaves 0xF600, whose upper bits give 0xD83D and lower
    // ten bits 0xDE00.
    codePoint -= 0x10000;
    *out++ = static_cast<char16_t>(0xD800 + (codePoint >> 10));
    *out++ = static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF));
}

// UTF-8 to UTF-16 with the replacement rule of the WHATWG decoder: the longest prefix of a
// well-formed sequence that fails becomes one U+FFFD, and the byte that broke it is read again.
// One byte never yields more than one UTF-16 code unit, so `out` needs room for bytes.size().
char16_t *decodeUtf8(QByteArrayView bytes, char16_t *out)
{
    char32_t codePoint = 0;
    int bytesNeeded = 0;
    int bytesSeen = 0;
    std::uint8_t lowerBoundary = 0x80;
    std::uint8_t upperBoundary = 0xBF;

    for (qsizetype index = 0; index < bytes.size();) {
        const auto byte = static_cast<std::uint8_t>(bytes[index]);
        if (bytesNeeded == 0) {
            ++index;
            if (byte <= 0x7F) {
                appendCodePoint(byte, out);
            } else if (byte >= 0xC2 && byte <= 0xDF) {
                bytesNeeded = 1;
                codePoint = byte & 0x1F;
            } else if (byte >= 0xE0 && byte <= 0xEF) {
                // The tighter bounds on the second byte refuse overlong forms after E0 and encoded
                // surrogates after ED.
                if (byte == 0xE0)
                    lowerBoundary = 0xA0;
                if (byte == 0xED)
                    upperBoundary = 0x9F;
                bytesNeeded = 2;
                codePoint = byte & 0x0F;
            } else if (byte >= 0xF0 && byte <= 0xF4) {
                // Likewise, F0 must not start an overlong form, and F4 must not pass U+10FFFF.
                if (byte == 0xF0)
                    lowerBoundary = 0x90;
                if (byte == 0xF4)
                    upperBoundary = 0x8F;
                bytesNeeded = 3;
                codePoint = byte & 0x07;
            } else {
                *out++ = replacementCharacter;
            }
            continue;
        }
        // For E2 82 41, the 41 is out of range: E2 82 becomes one U+FFFD, and the next round reads
        // 41 as "A".
        if (byte < lowerBoundary || byte > upperBoundary) {
            // Leave the byte for the next round: it may start a sequence of its own.
            codePoint = 0;
            bytesNeeded = 0;
            bytesSeen = 0;
            lowerBoundary = 0x80;
            upperBoundary = 0xBF;
            *out++ = replacementCharacter;
            continue;
        }
        ++index;
        // The special bounds hold for the second byte only.
        lowerBoundary = 0x80;
        upperBoundary = 0xBF;
        codePoint = (codePoint << 6) | (byte & 0x3F);
        if (++bytesSeen == bytesNeeded) {
            appendCodePoint(codePoint, out);
            codePoint = 0;
            bytesNeeded = 0;
            bytesSeen = 0;
        }
    }
    // The input ended inside a sequence.
    if (bytesNeeded != 0)
        *out++ = replacementCharacter;
    return out;
}

} // namespace

std::optional<QString> text(QByteArrayView blob)
{
    static const QByteArrayView markerBytes(marker.data(), qsizetype(marker.size()));
    const qsizetype size = blob.size();

    const qsizetype markerIndex = indexOf(blob, markerBytes);
    if (markerIndex < 0)
        return std::nullopt;
    const qsizetype afterMarker = markerIndex + markerBytes.size();
    // With the marker at index 20, the tag is at 20 + 8 + 5 = 33.
    const qsizetype tagIndex = afterMarker + bytesSkippedAfterMarker;
    if (tagIndex >= size)
        return std::nullopt;

    const quint32 tag = byteAt(blob, tagIndex);
    qint64 length = 0;
    qsizetype start = 0;
    if (tag == 0x81) {
        if (tagIndex + 2 >= size)
            return std::nullopt;
        // Little-endian: bytes 2C 01 give 0x012C, or 300.
        length = byteAt(blob, tagIndex + 1) | byteAt(blob, tagIndex + 2) << 8;
        start = tagIndex + 3;
    } else if (tag == 0x82) {
        if (tagIndex + 4 >= size)
            return std::nullopt;
        length = qint64(byteAt(blob, tagIndex + 1)) | qint64(byteAt(blob, tagIndex + 2)) << 8
                 | qint64(byteAt(blob, tagIndex + 3)) << 16
                 | qint64(byteAt(blob, tagIndex + 4)) << 24;
        start = tagIndex + 5;
    } else {
        // Other tags are the length itself: 05 means five bytes.
        length = tag;
        start = tagIndex + 1;
    }
    // The 64-bit sum cannot wrap, even for the largest four-byte length, so sliced() stays within
    // the blob.
    if (length == 0 || start + length > size)
        return std::nullopt;

    const QByteArrayView payload = blob.sliced(start, qsizetype(length));
    QString result(payload.size(), Qt::Uninitialized);
    auto *begin = reinterpret_cast<char16_t *>(result.data());
    const char16_t *end = decodeUtf8(payload, begin);
    result.truncate(end - begin);
    // A payload of nothing but NULs ends up here.
    if (result.isEmpty())
        return std::nullopt;
    return result;
}

} // namespace korvis::AttributedBodyDecoder
