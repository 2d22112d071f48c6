/*
 * Draws the glyph for a message's status, either as a widget of fixed size or straight into
 * another view's painter. Both ways go through the static paint(), which takes shape and colour
 * from the status, so they look alike. The widget asks for the palette at each paint, so a repaint
 * is enough to pick up a new one.
 */
#include "interface/stamp.h"

#include <cmath>

#include <QPainter>

#include "interface/kit/appearance.h"

namespace korvis::ui {

Stamp::Stamp(MatchStatus status, double size, QWidget *parent)
    : QWidget(parent)
    , m_status(status)
    , m_size(size)
{
    // Rounded up so that the glyph is not cut: a size of 12.5 gives a side of 13.
    const int side = int(std::ceil(size));
    setFixedSize(side, side);
}

Icon Stamp::icon(MatchStatus status)
{
    switch (status) {
    case MatchStatus::matched:
        return Icon::matchedStamp;
    case MatchStatus::unmatched:
        return Icon::unmatchedStamp;
    case MatchStatus::unknownBank:
        break;
    }
    return Icon::nonBankStamp;
}

QColor Stamp::color(MatchStatus status, const LedgerPalette &palette)
{
    switch (status) {
    case MatchStatus::matched:
        return palette.positive;
    case MatchStatus::unmatched:
        return palette.caution;
    case MatchStatus::unknownBank:
        break;
    }
    return palette.inkFaint;
}

void Stamp::paint(QPainter &painter, const QPointF &topLeft, MatchStatus status, double size,
                  const LedgerPalette &palette, double devicePixelRatio)
{
    painter.drawPixmap(topLeft,
                       iconPixmap(icon(status), color(status, palette), size, devicePixelRatio));
}

void Stamp::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, QPointF(0, 0), m_status, m_size, ledger(), devicePixelRatioF());
}

} // namespace korvis::ui
