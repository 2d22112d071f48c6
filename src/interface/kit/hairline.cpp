/*
 * Fixes one dimension at a single pixel and lets the layout stretch the other; the colour is read
 * at each paint, so a repaint picks up a new palette.
 */
#include "interface/kit/hairline.h"

#include <QPainter>

#include "interface/kit/appearance.h"

namespace korvis::ui {

Hairline::Hairline(bool vertical, QWidget *parent)
    : QWidget(parent)
{
    if (vertical) {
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
