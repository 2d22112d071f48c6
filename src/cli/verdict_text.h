#pragma once

#include <nlohmann/json.hpp>

#include <QString>

#include "parsing/parser.h"

namespace korvis::cli {

// "matched · CBE · rule #3" and the like.
QString verdictLine(const nlohmann::json &verdict, const BankCatalog &catalog);
// The transaction's fields as "amount 1500.0 · type DEBIT · …".
QString fieldsLine(const nlohmann::json &verdict);
// The text with each capture shown in place as [group: text].
QString markedText(QStringView trimmedText, const QList<Capture> &captures);

} // namespace korvis::cli
