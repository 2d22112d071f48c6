#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "parsing/scanned_message.h"

namespace korvis {
class BankCatalog;
class ParsingConfig;
} // namespace korvis

namespace korvis::ui {

// The captures that can be drawn over a text of `textLength` UTF-16 code units: in order,
// skipping any that starts before the end of the one drawn last or runs past the text.
QList<Capture> placedCaptures(qsizetype textLength, const QList<Capture> &captures);

// The verdict as the inspector's header names it, before upper-casing: "Not a bank sender",
// "No rule matched", "Credit" or "Debit".
QString verdictCaption(const ScannedMessage &message);

// Why a message without a transaction has no amount and what the export does with it.
QString reasonText(const ScannedMessage &message, const BankCatalog &catalog);

// The description of the rule that parsed `message`, marked "· mine" when it is one of the
// user's own rules; none for a message that no rule parsed.
std::optional<QString> ruleTitle(const ScannedMessage &message, const ParsingConfig &config);

} // namespace korvis::ui
