/*
 * Paints a small check box and builds a tappable row around it. The row takes its colours from the
 * current palette at every paint, so it keeps none of its own. A left click that ends inside it
 * emits tapped(), and the mark changes only when the owner answers with setTicked().
 */
#include "interface/check_mark.h"

#include <cmath>

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include "interface/kit/appearance.h"
#include "interface/kit/icons.h"

namespace korvis::ui {

namespace {

constexpr double cornerRadius = 2.5;
constexpr double glyphSize = 9;

} // namespace

void paintCheckMark(QPainter &painter, QPointF topLeft, bool ticked, const LedgerPalette &palette,
                    double devicePixelRatio)
{
    // Pen, brush and render hint are put back at the end, so callers can go on painting with their
    // own.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(topLeft, QSizeF(checkMarkSize, checkMarkSize));
    // The 1-wide outline runs along the inside of the box.
    painter.setPen(QPen(ticked ? palette.ink : palette.border, 1));
    painter.setBrush(ticked ? QBrush(palette.ink) : Qt::NoBrush);
    // A pen is centred on its path: in a box from 0 to 12 the path runs from 0.5 to 11.5, and the
    // stroke fills 0 to 1 and 11 to 12.
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    if (ticked) {
        // Centres the 9-wide glyph: 6 - 4.5 puts it 1.5 in from the box's corner.
        const QPointF corner = box.center() - QPointF(glyphSize / 2, glyphSize / 2);
        painter.drawPixmap(corner,
                           iconPixmap(Icon::check, palette.canvas, glyphSize, devicePixelRatio));
    }
    painter.restore();
}

CheckRow::CheckRow(const QString &text, const QFont &font, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
{
    setFont(font);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(text);
}

void CheckRow::setTicked(bool ticked)
{
    if (ticked == m_ticked)
        return;
    m_ticked = ticked;
    update();
}

QColor CheckRow::textColor() const
{
    const LedgerPalette &palette = ledger();
    return m_ticked ? palette.ink : palette.inkFaint;
}

QSize CheckRow::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // Rounded up, since a width cut by a fraction of a pixel would make paintEvent() ellipsize
    // text that should fit.
    return {textStart + int(std::ceil(metrics.horizontalAdvance(m_text))),
            std::max(checkMarkSize, int(std::ceil(metrics.height())))};
}

QSize CheckRow::minimumSizeHint() const
{
    // Only the mark and its gap are held; a layout may squeeze the text away.
    return {textStart, sizeHint().height()};
}

void CheckRow::paintEvent(QPaintEvent *)
{
    const LedgerPalette &palette = ledger();
    QPainter painter(this);
    paintCheckMark(painter, QPointF(0, (height() - checkMarkSize) / 2.0), m_ticked, palette,
                   devicePixelRatioF());
    painter.setPen(textColor());
    const QRect area(textStart, 0, width() - CheckRow::textStart, height());
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(m_text, Qt::ElideRight, area.width()));
}

void CheckRow::mousePressEvent(QMouseEvent *event)
{
    // An accepted press makes this widget receive the release as well; other buttons pass on to
    // the parent.
    event->setAccepted(event->button() == Qt::LeftButton);
}

void CheckRow::mouseReleaseEvent(QMouseEvent *event)
{
    // Dragging off the row before letting go cancels the tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit tapped();
}

} // namespace korvis::ui
