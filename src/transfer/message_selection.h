#pragma once

#include <optional>
#include <utility>

#include <QList>

#include "parsing/scanned_message.h"

namespace korvis {

// Some of a list's messages, picked by position: the export scope as the loaded messages and
// the rows that the filter admits. The list is shared, never copied, so a selection out of a
// million messages costs its row numbers only.
class MessageSelection
{
public:
    // Every message of `messages`, in order. Implicit, so that a plain list stands for itself.
    MessageSelection(QList<ScannedMessage> messages)
        : m_messages(std::move(messages))
    {}
    // The messages at `rows`, positions in `messages`, in the order of `rows`.
    MessageSelection(QList<ScannedMessage> messages, QList<qsizetype> rows)
        : m_messages(std::move(messages))
        , m_rows(std::move(rows))
    {}

    qsizetype size() const { return m_rows ? m_rows->size() : m_messages.size(); }

    // Calls `visit` with each selected message, in order.
    template<typename Visit> void forEach(Visit &&visit) const
    {
        if (!m_rows) {
            for (const ScannedMessage &message : m_messages)
                visit(message);
            return;
        }
        for (const qsizetype row : *m_rows)
            visit(m_messages.at(row));
    }

private:
    QList<ScannedMessage> m_messages;
    std::optional<QList<qsizetype>> m_rows;
};

} // namespace korvis
