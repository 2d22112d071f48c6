/*
 * Fixes the widget at one pixel across its orientation and lets it expand along it, then fills the
 * whole area, reading the palette at each paint.
 */
#include "interface/kit/hairline.h"

#include <QPainter>

#include "interface/kit/appearance.h"

namespace korvis::ui {

Hairline::Hairline(Qt::Orientation orientation, QWidget *parent)
    : QWidget(parent)
{
    if (orientation == Qt::Vertical) {
        setFixedWidth(1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    } else {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
}

void Hairline::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), ledger().hairline);
}

} // namespace korvis::ui
