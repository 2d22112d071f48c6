#include "interface/kit/bank_tag.h"

#include <cmath>

#include <QFontMetricsF>
#include <QPainter>

#include "interface/kit/appearance.h"
#include "interface/kit/contrast.h"
#include "interface/kit/text_styles.h"

namespace korvis::ui {

namespace {

constexpr double sideInset = 5;
constexpr double lineHeight = 12.5; // size 10 at a line height of 1.25
constexpr double verticalInset = 1;

} // namespace

BankTag::BankTag(const QString &label, const QColor &color, QWidget *parent)
    : QWidget(parent)
    , m_label(label)
    , m_color(color)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(label);
}

void BankTag::setTag(const QString &label, const QColor &color)
{
    if (label == m_label && color == m_color)
        return;
    m_label = label;
    m_color = color;
    setAccessibleName(label);
    updateGeometry();
    update();
}

QFont BankTag::font()
{
    QFont font = uiFont(10, 600);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.2);
    return font;
}

QSizeF BankTag::sizeFor(const QString &label)
{
    return {QFontMetricsF(font()).horizontalAdvance(label) + 2 * sideInset + 2,
            lineHeight + 2 * verticalInset + 2};
}

QSizeF BankTag::paint(QPainter &painter, const QPointF &topLeft, const QString &label,
                      const QColor &color)
{
    const QSizeF size = sizeFor(label);
    const QRectF box(topLeft, size);
    // The bank's colour is a brand colour: the darkest of them vanish on the dark palette and
    // the palest on the light one, so the tag draws in a tint of it that reads.
    const QColor tint = legibleTint(color, ledger());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(withOpacity(tint, 0.4), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    painter.setFont(font());
    painter.setPen(tint);
    painter.drawText(box, Qt::AlignCenter, label);
    painter.restore();
    return size;
}

QSize BankTag::sizeHint() const
{
    const QSizeF size = sizeFor(m_label);
    return QSize(int(std::ceil(size.width())), int(std::ceil(size.height())));
}

void BankTag::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, QPointF(0, 0), m_label, m_color);
}

} // namespace korvis::ui
