#include "text/text_arena.h"

#include <algorithm>

#include <QStringDecoder>

#include "text/shared_part.h"

namespace korvis {

namespace {

// One mebibyte with the buffer's header and terminator, a size the allocator serves without
// rounding up: at a few hundred bytes a text, the few left free at the end of each are lost.
constexpr qsizetype bufferUnits = (qsizetype(1) << 19) - 32;

} // namespace

QString TextArena::add(QByteArrayView utf8)
{
    // A UTF-8 text never takes more UTF-16 units than it has bytes.
    char16_t *const begin = roomFor(utf8.size());
    // Each text is decoded on its own: a sequence cut off at the end of one does not run on into
    // the next. A leading byte order mark is part of the stored text and stays (fromUtf8 would
    // drop it), so that the files and the bundle carry the body the database holds.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless
                                                     | QStringDecoder::Flag::ConvertInitialBom);
    auto *const decoded = reinterpret_cast<char16_t *>(
        decoder.appendToBuffer(reinterpret_cast<QChar *>(begin), utf8));
    return take(std::remove(begin, decoded, u'\0') - begin);
}

QString TextArena::add(QStringView text)
{
    std::copy_n(text.utf16(), text.size(), roomFor(text.size()));
    return take(text.size());
}

char16_t *TextArena::roomFor(qsizetype units)
{
    if (m_buffer.size() - m_used < units + 1) {
        // The whole buffer is the string's content from the start, so that writing into its
        // free part never changes the string, which the texts taken from it share.
        m_buffer = QString(std::max(bufferUnits, units + 1), Qt::Uninitialized);
        m_units = reinterpret_cast<char16_t *>(m_buffer.data()); // no text shares it yet
        m_used = 0;
    }
    return m_units + m_used;
}

QString TextArena::take(qsizetype size)
{
    if (size == 0)
        return {};
    char16_t *const begin = m_units + m_used;
    // The zero keeps utf16() of the text terminated, as that of any QString is.
    begin[size] = u'\0';
    m_used += size + 1;
    return sharedPart(m_buffer, QStringView(begin, size));
}

} // namespace korvis
