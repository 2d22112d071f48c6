#include "text/interned_text.h"

#include <mutex>
#include <unordered_set>

#include <QHash>

namespace korvis {

namespace {

struct TextHash
{
    std::size_t operator()(const QString &text) const { return qHash(text); }
};

} // namespace

const QString InternedText::nullText;

InternedText::InternedText(const QString &text)
{
    // A null text stays apart from an empty one, as files write null for the one and "" for
    // the other.
    if (text.isNull())
        return;
    // A set's elements keep their addresses while it grows. Never destroyed, so that no text
    // goes while another static object still refers to it at the program's exit.
    static std::mutex &mutex = *new std::mutex;
    static auto &table = *new std::unordered_set<QString, TextHash>;
    const std::lock_guard lock(mutex);
    auto found = table.find(text);
    if (found == table.end()) {
        // A copy of its own, so that the table never keeps alive a larger buffer that `text`
        // might be a piece of.
        found = table.insert(QString(text.constData(), text.size())).first;
    }
    m_text = &*found;
}

} // namespace korvis
