#pragma once

#include <QColor>

#include "interface/kit/ledger_palette.h"

namespace korvis::ui {

// The least contrast at which small text stays readable (WCAG AA for body text).
constexpr double minimumTextContrast = 4.5;

// Contrast of two opaque colours as WCAG measures it: from 1 (the same) to 21 (black on white).
double contrastRatio(const QColor &first, const QColor &second);

// `color` as text on the palette's surfaces (canvas, bar, well, hover): moved toward ink just
// far enough to reach the minimum text contrast on every one of them. A colour that already
// reads stays as it is, so brand colours change only where they would not be read.
QColor legibleTint(const QColor &color, const LedgerPalette &palette);

} // namespace korvis::ui
