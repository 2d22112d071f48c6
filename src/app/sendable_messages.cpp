/*
 * Counts the eligible messages of a selection and spans their received times in one pass, leaving
 * undated messages out of the span once a dated one has been met.
 */
#include "app/sendable_messages.h"

#include "transfer/import_bundle.h"

namespace korvis {

SendableMessages sendableMessages(const MessageSelection &messages)
{
    SendableMessages sendable;
    // The days span the dated messages: one without a date would stretch them back to 2001.
    bool anyDated = false;
    messages.forEach([&](const ScannedMessage &message) {
        if (!ImportBundle::isEligible(message))
            return;
        // The first dated message starts the span afresh: after an undated message, one dated 5
        // May overwrites both ends with 5 May.
        const bool first = sendable.count == 0 || (message.hasDate && !anyDated);
        if (first || message.hasDate || !anyDated) {
            if (first || message.receivedAt < sendable.first)
                sendable.first = message.receivedAt;
            if (first || sendable.last < message.receivedAt)
                sendable.last = message.receivedAt;
        }
        anyDated = anyDated || message.hasDate;
        ++sendable.count;
        if (message.status == MatchStatus::matched)
            ++sendable.parsed;
    });
    return sendable;
}

} // namespace korvis
