#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace korvis {

// Message texts decoded one after another into large shared buffers, each text followed by a
// zero and handed out as a QString that shares its buffer. A load holds about a million texts
// of a few hundred bytes each; a buffer of its own for each would add a header and the
// allocator's rounding to every one, about a sixth more memory than the texts themselves. A
// buffer lives as long as any text taken from it. One arena serves one thread.
class TextArena
{
public:
    // The text of `utf8` as QString::fromUtf8 decodes it, but with a leading byte order mark
    // kept and without its NUL characters; a null QString when nothing is left.
    QString add(QByteArrayView utf8);
    // `text` as it is; a null QString when it is empty.
    QString add(QStringView text);

private:
    // Room for `units` code units and the zero after them, in a new buffer if needed.
    char16_t *roomFor(qsizetype units);
    // The `size` units just written at the free end, as a text.
    QString take(qsizetype size);

    QString m_buffer;
    // The start of m_buffer's units, written through this pointer rather than through the
    // string: the texts taken from it share it, and only read the part before m_used.
    char16_t *m_units = nullptr;
    qsizetype m_used = 0;
};

} // namespace korvis
