#pragma once

#include <QColor>
#include <QFont>

#include "interface/kit/ledger_palette.h"

class QLabel;
class QWidget;

namespace korvis::ui {

// A font and the colour to draw it in.
struct TextStyle
{
    QFont font;
    QColor color;
};

// Sizes throughout the interface are logical pixels, as on the platform the design was
// drawn for; Qt sizes fonts in points, so they are converted with the screen's logical DPI.
QFont uiFont(double pixelSize, int weight = 400);
// Monospaced with tabular figures, medium weight unless told otherwise.
TextStyle monoStyle(const QColor &color, double pixelSize, int weight = 500);
// The small caption label: faint, bold, spaced out; callers upper-case the text.
TextStyle labelStyle(const LedgerPalette &palette);

// A label drawn in `style`, with no margins of its own.
QLabel *styledLabel(const QString &text, const TextStyle &style, QWidget *parent = nullptr);
// A caption over a group or section: `text` upper-cased in labelStyle.
QLabel *captionLabel(const QString &text, const LedgerPalette &palette);
void applyStyle(QLabel *label, const TextStyle &style);

} // namespace korvis::ui
