#pragma once

#include <QDate>
#include <QString>

#include "app/sendable_messages.h"

namespace korvis::ui {

// What the send sheet says about the messages it offers: how many, over which days, how many
// of them parsed here; or that there is nothing to send.
QString sendSummary(const SendableMessages &sendable);

// The name offered for a saved bundle: korvis-history-2025-03-07.json for 7 March 2025.
QString bundleFileName(QDate day);

} // namespace korvis::ui
