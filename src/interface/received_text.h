#pragma once

#include <QString>

#include "parsing/scanned_message.h"

namespace korvis::ui {

// When the message arrived, as the ledger and the inspector show it: "No date" for a message
// whose database row holds none, rather than the start of the Messages epoch that its import
// line carries.
QString receivedText(const ScannedMessage &message);

} // namespace korvis::ui
