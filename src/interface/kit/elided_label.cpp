/*
 * Lets a label shrink below its text and draws the text itself, shortened to the current width at
 * each paint.
 */
#include "interface/kit/elided_label.h"

#include <QPainter>

#include "interface/kit/elide.h"

namespace korvis::ui {

QSize ElidedLabel::minimumSizeHint() const
{
    // Zero width lets a layout squeeze the label; the height stays QLabel's.
    return {0, QLabel::minimumSizeHint().height()};
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    const QRect area = contentsRect();
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                     elidedToWidth(text(), QFontMetricsF(font()), area.width()));
}

} // namespace korvis::ui
