/*
 * Colours areas in two ways: through the palette of any widget, or with a widget that paints its
 * own fill, outline and left bar, in that order.
 */
#include "interface/kit/surface.h"

#include <QPainter>

namespace korvis::ui {

void fillBackground(QWidget *widget, const QColor &color)
{
    QPalette colors = widget->palette();
    colors.setColor(QPalette::Window, color);
    widget->setPalette(colors);
    // Without this a child widget ignores its Window colour and shows its parent through.
    widget->setAutoFillBackground(true);
}

Surface::Surface(QColor fill, QWidget *parent)
    : QWidget(parent)
    , m_fill(std::move(fill))
{}

// The same colours again draw nothing anew, so a view may set them at every update.
void Surface::setFill(const QColor &fill)
{
    if (fill == m_fill)
        return;
    m_fill = fill;
    update();
}

void Surface::setOutline(const QColor &outline)
{
    if (outline == m_outline)
        return;
    m_outline = outline;
    update();
}

void Surface::setLeftBorder(const QColor &color, int width)
{
    if (color == m_leftBorder && width == m_leftBorderWidth)
        return;
    m_leftBorder = color;
    m_leftBorderWidth = width;
    update();
}

void Surface::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_fill);
    // A default QColor is invalid, so there is no outline until one is set, and setting QColor()
    // removes it.
    if (m_outline.isValid()) {
        painter.setPen(m_outline);
        // A 1-pixel pen draws the right edge at left + width, so 100 pixels need a width of 99 to
        // end in column 99.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    if (m_leftBorderWidth > 0)
        painter.fillRect(QRect(0, 0, m_leftBorderWidth, height()), m_leftBorder);
}

} // namespace korvis::ui
