/*
 * Draws a pill-shaped chip with a name and a round button that asks for its removal. The chip
 * paints its frame and text itself, while the button is a child widget moved to the right end on
 * each resize. The size hints, the text area and the button's place are worked out from the same
 * constants, so they have to change together. A click is only passed on as a signal; the chip does
 * not remove itself.
 */
#include "interface/kit/filter_chip.h"

#include <cmath>

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QPainter>

#include "interface/kit/appearance.h"
#include "interface/kit/elide.h"
#include "interface/kit/icons.h"
#include "interface/kit/text_styles.h"

namespace korvis::ui {

namespace {

constexpr int chipHeight = 24;
constexpr int buttonSize = 18;
// Between the button and the chip's edge: the button sits in the rounded end.
constexpr int buttonInset = 3;
constexpr double textInset = 10;
constexpr double textGap = 4;
constexpr double glyphSize = 10;
// The least of the name that a squeezed chip still shows, before its ellipsis.
constexpr double leastTextWidth = 40;

// Measuring, eliding and painting share this font; with different ones the text could be cut
// although it fits.
QFont chipFont()
{
    return uiFont(11, 600);
}

// The × of a chip: a round hover fill under the close glyph.
class RemoveButton : public QAbstractButton
{
public:
    explicit RemoveButton(QWidget *parent)
        : QAbstractButton(parent)
    {
        // Makes Qt repaint the button as the pointer enters and leaves, which the hover fill
        // depends on.
        setAttribute(Qt::WA_Hover);
        // As the bar's buttons: Tab reaches it and Space presses it; a click leaves the focus
        // where it was.
        setFocusPolicy(Qt::TabFocus);
        setFixedSize(buttonSize, buttonSize);
        setCursor(Qt::PointingHandCursor);
        const QString name = QStringLiteral("Remove filter");
        setAccessibleName(name);
        setToolTip(name);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const LedgerPalette &palette = ledger();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Pressed wins over hovered, so the fill changes again while the button is held down.
        if (isDown() || underMouse()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(isDown() ? palette.border : palette.hover);
            painter.drawEllipse(QRectF(rect()));
        }
        const QColor ink = isDown() || underMouse() ? palette.ink : palette.inkMuted;
        const double at = (buttonSize - glyphSize) / 2;
        painter.drawPixmap(QPointF(at, at),
                           iconPixmap(Icon::close, ink, glyphSize, devicePixelRatioF()));
    }
};

} // namespace

FilterChip::FilterChip(QWidget *parent)
    : QWidget(parent)
    , m_remove(new RemoveButton(this))
{
    // The size hint is the most the chip takes; a tight layout may squeeze it down to the minimum
    // hint.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setFixedHeight(chipHeight);
    m_remove->setObjectName(QStringLiteral("removeFilterButton"));
    connect(m_remove, &QAbstractButton::clicked, this, &FilterChip::removeRequested);
    connect(&Appearance::instance(), &Appearance::changed, this, qOverload<>(&QWidget::update));
}

void FilterChip::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    setToolTip(text);
    // The size hint depends on the text, so the layout has to ask for it again.
    updateGeometry();
    update();
}

QString FilterChip::shownText() const
{
    return elidedToWidth(m_text, QFontMetricsF(chipFont()), textArea().width());
}

QSize FilterChip::sizeHint() const
{
    const double textWidth = QFontMetricsF(chipFont()).horizontalAdvance(m_text);
    // Rounding up keeps a whole name from being elided: a text 50.3 wide gives 85.3, so 86, and
    // the text area then has 51.
    return QSize(int(std::ceil(textInset + textWidth + textGap + buttonSize + buttonInset)),
                 chipHeight);
}

QSize FilterChip::minimumSizeHint() const
{
    const QSize whole = sizeHint();
    // This comes to 54 + 18 + 3 = 75. A chip whose whole name needs less, say 55, keeps its own
    // width as the minimum.
    const int least =
        int(std::ceil(textInset + leastTextWidth + textGap)) + buttonSize + buttonInset;
    return QSize(std::min(whole.width(), least), chipHeight);
}

void FilterChip::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The gap above the button is (24 - 18) / 2 = 3, the same as the one on its right.
    m_remove->move(width() - buttonInset - buttonSize, (chipHeight - buttonSize) / 2);
}

QRectF FilterChip::textArea() const
{
    const double right = width() - buttonInset - buttonSize - textGap;
    // Below a width of 35 nothing is left for text, and the width stops at 0 rather than going
    // negative.
    return QRectF(textInset, 0, std::max(0.0, right - textInset), chipHeight);
}

void FilterChip::paintEvent(QPaintEvent *)
{
    const LedgerPalette &palette = ledger();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette.border, 1));
    painter.setBrush(palette.well);
    // Half a pixel inward puts the one-pixel outline on whole pixels inside the widget; half the
    // frame's height as radius makes the ends round.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(frame, frame.height() / 2, frame.height() / 2);
    painter.setFont(chipFont());
    painter.setPen(palette.ink);
    painter.drawText(textArea(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     shownText());
}

} // namespace korvis::ui
