/*
 * Draws the kit's button and keeps its size, tooltip and cursor in step with its label, options
 * and enabled state. Setters and enabled changes go through `refresh()`, which asks for a new
 * layout and a repaint. Painting takes its colours from `look()`, which reads the current palette
 * each time, so no colour is stored. `sizeHint()` and `paintEvent()` use the same insets, glyph
 * size and gap, and must be changed together.
 */
#include "interface/kit/bar_button.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QPainter>

#include "interface/kit/appearance.h"
#include "interface/kit/text_styles.h"

namespace korvis::ui {

namespace {

constexpr int barHeight = 24;
constexpr double glyphSize = 12.5;
constexpr double iconGap = 5;

QFont labelFont()
{
    return uiFont(11, 600);
}

} // namespace

BarButton::BarButton(const QString &label, Options options, QWidget *parent)
    : QAbstractButton(parent)
    , m_label(label)
    , m_options(std::move(options))
{
    setAttribute(Qt::WA_Hover);
    // Tab reaches it and Space presses it; a click leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    // Fixed in both directions: layouts give the button exactly its `sizeHint()`, which the
    // painting relies on for its fixed height and insets.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    refresh();
}

// The same label or options again change nothing, so a view may set them on every update.
void BarButton::setLabel(const QString &label)
{
    if (label == m_label)
        return;
    m_label = label;
    refresh();
}

void BarButton::setOptions(Options options)
{
    if (options == m_options)
        return;
    m_options = std::move(options);
    refresh();
}

void BarButton::refresh()
{
    setAccessibleName(m_label);
    // An icon-only button shows no text, so its label becomes the tooltip unless the options bring
    // one.
    setToolTip(!m_options.tooltip.isEmpty() ? m_options.tooltip
               : m_options.iconOnly         ? m_label
                                            : QString());
    setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    updateGeometry();
    update();
}

BarButton::Look BarButton::look() const
{
    const LedgerPalette &palette = ledger();
    const bool enabled = isEnabled();
    const bool pressed = enabled && isDown();
    if (m_options.primary) {
        // Returning early for a disabled button lets the fills below ignore the enabled state.
        // Fill and outline share one colour, so a primary button shows no separate edge.
        if (!enabled)
            return {palette.inkFaint, palette.hairline, palette.hairline};
        // Pressed is tested before hovered, since the pointer is normally over the button while it
        // is held down. The fill moves 10% toward canvas on hover and 22% when pressed.
        const QColor fill = pressed     ? mix(palette.ink, palette.canvas, 0.22)
                            : m_hovered ? mix(palette.ink, palette.canvas, 0.10)
                                        : palette.ink;
        return {palette.canvas, fill, fill};
    }
    const QColor text = !enabled           ? palette.inkFaint
                        : m_options.active ? palette.ink
                                           : palette.inkMuted;
    // `m_hovered` keeps tracking the pointer while the button is disabled, so the enabled state
    // has to be tested here.
    const QColor fill = pressed                ? palette.hover
                        : m_hovered && enabled ? withOpacity(palette.hover, 0.65)
                                               : QColor(Qt::transparent);
    return {text, fill, m_options.active ? palette.border : palette.hairline};
}

QSize BarButton::sizeHint() const
{
    const double inset = m_options.iconOnly ? 6 : 9;
    double content = 0;
    if (m_options.icon)
        content += glyphSize;
    if (!m_options.iconOnly) {
        if (m_options.icon)
            content += iconGap;
        content += QFontMetricsF(labelFont()).horizontalAdvance(m_label);
    }
    // An icon with a label 40 wide needs 12.5 + 5 + 40 + 18 = 75.5, rounded up to 76 so that the
    // label is not clipped; an icon alone needs 24.5, so 25.
    return QSize(int(std::ceil(content + 2 * inset)), barHeight);
}

void BarButton::paintEvent(QPaintEvent *)
{
    const Look colors = look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inward puts the one-pixel outline on whole pixels and inside the widget.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(colors.outline, 1));
    painter.setBrush(colors.fill);
    painter.drawRoundedRect(frame, 4, 4);

    double x = m_options.iconOnly ? 6 : 9;
    if (m_options.icon) {
        const QPixmap glyph =
            iconPixmap(*m_options.icon, colors.text, glyphSize, devicePixelRatioF());
        // The glyph is centred by height: (24 − 12.5) / 2 = 5.75 from the top.
        painter.drawPixmap(QPointF(x, (barHeight - glyphSize) / 2), glyph);
        x += glyphSize + iconGap;
    }
    if (!m_options.iconOnly) {
        painter.setFont(labelFont());
        painter.setPen(colors.text);
        painter.drawText(QRectF(x, 0, width() - x, barHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         m_label);
    }
}

void BarButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void BarButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void BarButton::changeEvent(QEvent *event)
{
    // The cursor and the colours depend on the enabled state, which `setEnabled()` changes without
    // passing through the setters here.
    if (event->type() == QEvent::EnabledChange)
        refresh();
    QAbstractButton::changeEvent(event);
}

} // namespace korvis::ui
