#pragma once

#include <QColor>

namespace korvis::ui {

enum class Brightness { dark, light };

// The twelve colour roles every view draws with. Exactly two instances exist.
struct LedgerPalette
{
    QColor canvas;   // window, list and sheet background; text on primary buttons
    QColor bar;      // toolbar, status bar, list header, sidebar, inspector header
    QColor well;     // boxed content
    QColor hairline; // dividers, group outlines, plain button outlines
    QColor border;   // stronger outlines, active buttons, pane dividers
    QColor ink;      // primary text; fill of primary buttons
    QColor inkMuted; // secondary text
    QColor inkFaint; // labels, placeholders, disabled text, dashes for missing values
    QColor hover;    // hover and selection fill
    QColor positive; // money in, matched, success
    QColor negative; // money out, failure
    QColor caution;  // unmatched, warnings
    Brightness brightness;

    static const LedgerPalette &dark();
    static const LedgerPalette &light();
    static const LedgerPalette &of(Brightness brightness);
    bool isDark() const { return brightness == Brightness::dark; }
};

// `color` with its alpha set to `opacity` (0 to 1).
QColor withOpacity(QColor color, double opacity);
// Each channel moved `factor` of the way from `from` to `to`.
QColor mix(const QColor &from, const QColor &to, double factor);

} // namespace korvis::ui
