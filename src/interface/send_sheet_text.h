#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include "transfer/message_selection.h"

namespace korvis::ui {

// What the send sheet can send out of the messages it is offered: the bundle's messages, how
// many of them parsed here, and the span of their received times.
struct SendableMessages
{
    qsizetype count = 0;
    qsizetype parsed = 0;
    QDateTime first;
    QDateTime last;
};

// Reads the offered messages in place, without copying them.
SendableMessages sendableMessages(const MessageSelection &messages);

// What the send sheet says about the messages it offers: how many, over which days, how many
// of them parsed here; or that there is nothing to send.
QString sendSummary(const SendableMessages &sendable);

// The name offered for a saved bundle: korvis-history-2025-03-07.json for 7 March 2025.
QString bundleFileName(QDate day);

} // namespace korvis::ui
