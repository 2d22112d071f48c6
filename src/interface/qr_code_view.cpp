#include "interface/qr_code_view.h"

#include <algorithm>
#include <utility>

#include <QPainter>

namespace korvis::ui {

QrPainter::QrPainter(QrCode symbol)
    : m_symbol(std::move(symbol))
{}

QRectF QrPainter::symbolRect(const QrCode &symbol, const QRectF &area, double devicePixelRatio)
{
    // Counted in device pixels: modules of 3.6 pixels would come out as a ragged mix of 3 and
    // 4, which scanners read worse than a slightly smaller, even grid.
    const QRect device(QPointF(area.topLeft() * devicePixelRatio).toPoint(),
                       QSizeF(area.size() * devicePixelRatio).toSize());
    const int module = std::max(1, std::min(device.width(), device.height()) / symbol.size());
    const int side = module * symbol.size();
    const QRectF placed(device.left() + (device.width() - side) / 2,
                        device.top() + (device.height() - side) / 2, side, side);
    return QRectF(placed.topLeft() / devicePixelRatio, placed.size() / devicePixelRatio);
}

void QrPainter::paint(QPainter &painter, const QRectF &area) const
{
    const double ratio = painter.device()->devicePixelRatioF();
    const QRectF placed = symbolRect(m_symbol, area, ratio);
    const double module = placed.width() / m_symbol.size();
    // Whole device pixels meet edge to edge, so the modules need no overlap against seams.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (int row = 0; row < m_symbol.size(); ++row) {
        for (int column = 0; column < m_symbol.size(); ++column) {
            if (m_symbol.isDark(row, column)) {
                painter.fillRect(QRectF(placed.left() + column * module,
                                        placed.top() + row * module, module, module),
                                 Qt::black);
            }
        }
    }
    painter.restore();
}

QrCodeView::QrCodeView(int size, QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(size, size);
}

void QrCodeView::setCode(const SendCode &code)
{
    m_text = code.link;
    m_painter = QrPainter(code.symbol);
    update();
}

void QrCodeView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (m_painter.symbol().size() == 0)
        return; // no code yet
    m_painter.paint(painter, QRectF(rect()).adjusted(quietZone, quietZone, -quietZone, -quietZone));
}

} // namespace korvis::ui
