/*
 * Implements the cells of the sidebar. LensCell keeps the selected and hovered state, paints its
 * background from them and reports a tap together with its lens; the subclasses add their layout
 * and, in the rail, a timed tooltip. A tap only emits the signal: the cell looks selected once its
 * user calls setSelected(). RailItem watches events first and then passes them on, so hovering and
 * tapping work as in the base.
 */
#include "interface/sidebar_row.h"

#include <QBoxLayout>
#include <QCursor>
#include <QEnterEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include "interface/kit/appearance.h"
#include "interface/kit/bare_layout.h"
#include "interface/kit/elided_label.h"
#include "interface/kit/text_styles.h"

namespace korvis::ui {

namespace {

constexpr int rowHeight = 26;
constexpr int rowInset = 12;
constexpr int markBox = 16;
constexpr int markGap = 8;
constexpr int railItemHeight = 40;
constexpr int railCountGap = 2;

// The mark centred in a box of the fixed mark width.
QWidget *markBoxAround(QWidget *mark)
{
    auto *box = new QWidget;
    box->setFixedWidth(markBox);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(mark, 0, Qt::AlignCenter);
    return box;
}

} // namespace

QString abbreviate(qint64 count)
{
    if (count < 1000)
        return QString::number(count);
    // In whole tenths of a thousand, rounding half up, so that no binary fraction decides.
    const qint64 tenths = (count + 50) / 100;
    // 1249 makes 12 tenths and reads 1.2k, 1250 makes 13 and reads 1.3k, and 1000 reads 1.0k.
    // There is no larger unit: 1000000 reads 1000.0k.
    return QStringLiteral("%1.%2k").arg(tenths / 10).arg(tenths % 10);
}

LensCell::LensCell(Lens lens, bool hoverEffect, QWidget *parent)
    : QWidget(parent)
    , m_lens(std::move(lens))
    , m_hoverEffect(hoverEffect)
{
    setCursor(Qt::PointingHandCursor);
}

void LensCell::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

QColor LensCell::fill() const
{
    const LedgerPalette &palette = ledger();
    // Selection wins over hovering. The hovered state is tracked even where the effect is off, so
    // isHovered() holds for rail items although their fill ignores it.
    if (m_selected)
        return palette.hover;
    if (m_hovered && m_hoverEffect)
        return withOpacity(palette.hover, 0.55);
    return Qt::transparent;
}

void LensCell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), fill());
}

void LensCell::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void LensCell::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QWidget::leaveEvent(event);
}

void LensCell::mousePressEvent(QMouseEvent *event)
{
    // Accepting the left press makes Qt send the matching release here too, wherever the pointer
    // is by then. Other buttons are ignored and go on to the parent.
    event->setAccepted(event->button() == Qt::LeftButton);
}

void LensCell::mouseReleaseEvent(QMouseEvent *event)
{
    // A press that is dragged off the cell and released outside does not count as a tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit tapped(m_lens);
}

SidebarRow::SidebarRow(Lens lens, QWidget *mark, const QString &label, const QString &count,
                       const QColor &countColor, QWidget *parent)
    : LensCell(std::move(lens), true, parent)
{
    const LedgerPalette &palette = ledger();
    setFixedHeight(rowHeight);
    m_label = new ElidedLabel(label);
    // Keeps a label that looks like markup from being interpreted as rich text.
    m_label->setTextFormat(Qt::PlainText);
    applyStyle(m_label, {uiFont(12.5), palette.ink});
    m_label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_count = styledLabel(count, monoStyle(countColor, 11));

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(rowInset, 0, rowInset, 0);
    layout->setSpacing(0);
    layout->addWidget(markBoxAround(mark));
    layout->addSpacing(markGap);
    layout->addWidget(m_label, 1);
    layout->addWidget(m_count);
}

QString SidebarRow::label() const
{
    return m_label->text();
}

QString SidebarRow::count() const
{
    return m_count->text();
}

QColor SidebarRow::countColor() const
{
    return m_count->palette().color(QPalette::WindowText);
}

RailItem::RailItem(Lens lens, QWidget *mark, const QString &label, qint64 count, QWidget *parent)
    : LensCell(std::move(lens), false, parent)
{
    setFixedHeight(railItemHeight);
    // Without tracking, Qt reports moves only while a button is held, and event() could not
    // restart the rest as the pointer moves.
    setMouseTracking(true);
    setToolTip(QStringLiteral("%1 · %2").arg(label).arg(count));
    m_count = styledLabel(abbreviate(count), monoStyle(ledger().inkFaint, 9));

    auto *layout = bare(new QVBoxLayout(this));
    layout->addStretch();
    layout->addWidget(mark, 0, Qt::AlignHCenter);
    layout->addSpacing(railCountGap);
    layout->addWidget(m_count, 0, Qt::AlignHCenter);
    layout->addStretch();

    m_rest.setSingleShot(true);
    // Each start() begins the full interval again: a pointer that enters at 0 ms and last moves at
    // 300 ms gets its tooltip at about 700 ms.
    m_rest.setInterval(tooltipRestMs);
    connect(&m_rest, &QTimer::timeout, this, &RailItem::showTooltip);
}

QString RailItem::count() const
{
    return m_count->text();
}

bool RailItem::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ToolTip:
        return true; // shown by the rest timer instead
    case QEvent::Enter:
        m_rest.start();
        break;
    case QEvent::MouseMove:
        // Moving starts the rest anew; this item's tooltip, once shown, stays.
        if (!QToolTip::isVisible() || QToolTip::text() != toolTip())
            m_rest.start();
        break;
    // Leaving or pressing cancels a tooltip still waiting and hides one already shown. After a
    // press, the next move starts a new rest.
    case QEvent::Leave:
    case QEvent::MouseButtonPress:
        m_rest.stop();
        QToolTip::hideText();
        break;
    default:
        break;
    }
    // The base call is what reaches the enter, leave and mouse handlers of LensCell; returning
    // early from the cases above would lose the hover state or the tap.
    return LensCell::event(event);
}

void RailItem::showTooltip()
{
    // An item shown under a resting pointer hears of the pointer's entry but not always of its
    // leaving: the tooltip shows only while the pointer is still on the item.
    const QPoint pointer = QCursor::pos();
    if (rect().contains(mapFromGlobal(pointer)))
        QToolTip::showText(pointer, toolTip(), this, rect());
}

} // namespace korvis::ui
