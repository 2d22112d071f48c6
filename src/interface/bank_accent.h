#pragma once

#include <optional>

#include <QColor>
#include <QStringView>

#include "interface/kit/ledger_palette.h"
#include "parsing/bank.h"

namespace korvis::ui {

// An opaque colour from RRGGBB or #RRGGBB (surrounding white space ignored), or none.
std::optional<QColor> colorFromHex(QStringView text);

// The bank's first colour, lightened toward white on the dark palette so that it reads on
// the dark canvas; the faint ink when the bank has no usable colour.
QColor bankAccent(const Bank &bank, const LedgerPalette &palette);
QColor accentForBank(const LedgerPalette &palette, const BankCatalog &catalog,
                     std::optional<qint64> bankId);

} // namespace korvis::ui
