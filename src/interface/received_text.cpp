/*
 * Formats a message's arrival time, going by its date flag, not the value.
 */
#include "interface/received_text.h"

#include "interface/kit/format.h"

namespace korvis::ui {

QString receivedText(const ScannedMessage &message)
{
    return message.hasDate ? Format::dateTime(message.receivedAt) : QStringLiteral("No date");
}

} // namespace korvis::ui
