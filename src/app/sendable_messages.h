#pragma once

#include <QDateTime>

#include "transfer/message_selection.h"

namespace korvis {

// What a send can carry out of the messages it is offered: the bundle's messages, how many of
// them parsed here, and the span of their received times.
struct SendableMessages
{
    qsizetype count = 0;
    qsizetype parsed = 0;
    QDateTime first;
    QDateTime last;
};

// Reads the offered messages in place, without copying them.
SendableMessages sendableMessages(const MessageSelection &messages);

} // namespace korvis
