#pragma once

#include <QString>
#include <QStringView>

namespace korvis {

// A text kept once for the whole program and referred to by its address. A load holds up to a
// million messages that repeat a few distinct texts (their senders; their rules' types and
// descriptions): as a pointer each costs 8 bytes instead of a QString's 24. The texts are never
// released, so only texts with few distinct values belong here: not a message's own text.
class InternedText
{
public:
    InternedText() = default; // a null text
    // Looks `text` up in the program's table, under a lock: made where a configuration is
    // read, not per message.
    InternedText(const QString &text);

    const QString &text() const { return *m_text; }
    operator const QString &() const { return *m_text; }

    // Equal texts share one entry, so comparing addresses compares the texts.
    friend bool operator==(InternedText left, InternedText right)
    {
        return left.m_text == right.m_text;
    }
    friend bool operator==(InternedText left, QStringView right) { return *left.m_text == right; }
    friend bool operator==(InternedText left, const QString &right)
    {
        return *left.m_text == right;
    }

private:
    static const QString nullText;
    const QString *m_text = &nullText;
};

} // namespace korvis
