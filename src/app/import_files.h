#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

#include "parsing/scanned_message.h"

namespace korvis {

// The file of an export that holds the messages no rule parsed.
QString failuresFileName();

// The message's import line as the clipboard gets it: keys sorted by code unit, two-space
// indentation; none for a message without a transaction.
std::optional<QByteArray> clipboardImportLine(const ScannedMessage &message);

} // namespace korvis
