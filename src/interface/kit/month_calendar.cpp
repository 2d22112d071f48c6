/*
 * Draws a month grid and lets mouse or keyboard move a current day through it. Every move goes
 * through moveTo, which keeps the day in range, derives the month shown from it, and updates the
 * buttons. Painting and hit testing both count from the first shown day, so a day is hit where it
 * is drawn. Moving alone emits nothing; picked comes only from a left click on a day in range or
 * from Return, Enter or Space.
 */
#include "interface/kit/month_calendar.h"

#include <algorithm>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "interface/kit/appearance.h"
#include "interface/kit/bar_button.h"
#include "interface/kit/format.h"
#include "interface/kit/text_styles.h"

namespace korvis::ui {

namespace {

constexpr int inset = 10;
constexpr int titleHeight = 24;
constexpr int titleGap = 6;
constexpr int weekdayHeight = 18;
// 10 + 24 + 6 + 18 = 58: the grid starts right below the weekday row.
constexpr int gridTop = inset + titleHeight + titleGap + weekdayHeight;
constexpr int cellWidth = 30;
constexpr int cellHeight = 24;
// Six rows fit every month: 31 days starting in the last column need 6 + 31 = 37 cells, more than
// the 35 of five rows.
constexpr int weeks = 6;
constexpr int daysShown = 7 * weeks;
constexpr int buttonGap = 4;

QDate firstOfMonth(QDate day)
{
    return QDate(day.year(), day.month(), 1);
}

} // namespace

MonthCalendar::MonthCalendar(QDate initial, QDate first, QDate last, QWidget *parent)
    : QWidget(parent)
    , m_first(first)
    , m_last(last)
    , m_previous(new BarButton(QStringLiteral("Previous month"),
                               {.icon = Icon::previous, .iconOnly = true}, this))
    , m_next(
          new BarButton(QStringLiteral("Next month"), {.icon = Icon::next, .iconOnly = true}, this))
{
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_previous->setObjectName(QStringLiteral("previousMonthButton"));
    m_next->setObjectName(QStringLiteral("nextMonthButton"));
    // Page Up and Page Down do what the buttons do, so Tab does not stop at them.
    for (BarButton *button : {m_previous, m_next})
        button->setFocusPolicy(Qt::NoFocus);
    connect(m_previous, &BarButton::clicked, this, [this] { moveTo(m_current.addMonths(-1)); });
    connect(m_next, &BarButton::clicked, this, [this] { moveTo(m_current.addMonths(1)); });
    moveTo(initial);
}

QSize MonthCalendar::sizeHint() const
{
    return {2 * inset + 7 * cellWidth, gridTop + weeks * cellHeight + inset};
}

QDate MonthCalendar::firstShownDay() const
{
    const int firstWeekday = Format::locale().firstDayOfWeek();
    // Steps back to the start of the week. With weeks from Sunday (7), a month starting on
    // Wednesday (3) goes back (3 - 7 + 7) % 7 = 3 days. The added 7 keeps the remainder from being
    // negative.
    return m_month.addDays(-((m_month.dayOfWeek() - firstWeekday + 7) % 7));
}

QRect MonthCalendar::dayRect(QDate day) const
{
    const qint64 index = firstShownDay().daysTo(day);
    if (index < 0 || index >= daysShown)
        return {};
    // Index 9 is column 2 of row 1, so its cell starts at x = 10 + 60 = 70, y = 58 + 24 = 82.
    return QRect(inset + int(index % 7) * cellWidth, gridTop + int(index / 7) * cellHeight,
                 cellWidth, cellHeight);
}

std::optional<QDate> MonthCalendar::dayAt(QPoint point) const
{
    const QRect grid(inset, gridTop, 7 * cellWidth, weeks * cellHeight);
    // Must come before the divisions, which round towards zero: x = 5 would give (5 - 10) / 30 = 0
    // and count as the first column.
    if (!grid.contains(point))
        return std::nullopt;
    const int column = (point.x() - inset) / cellWidth;
    const int row = (point.y() - gridTop) / cellHeight;
    return firstShownDay().addDays(row * 7 + column);
}

bool MonthCalendar::isPickable(QDate day) const
{
    return day >= m_first && day <= m_last;
}

void MonthCalendar::moveTo(QDate day)
{
    // Needs m_first not later than m_last. A step past either end stops at that end, so callers
    // need no range check. Month steps also shorten the day where needed: the 31st moved into a
    // 30-day month becomes the 30th, and stays the 30th when moved back.
    m_current = std::clamp(day, m_first, m_last);
    m_month = firstOfMonth(m_current);
    // Months are compared, not days, so a button stays enabled just while the neighbouring month
    // on its side has days in range.
    m_previous->setEnabled(m_month > firstOfMonth(m_first));
    m_next->setEnabled(m_month < firstOfMonth(m_last));
    update();
}

void MonthCalendar::resizeEvent(QResizeEvent *)
{
    const QSize button = m_next->sizeHint();
    const int top = inset + (titleHeight - button.height()) / 2;
    // The next button goes first, against the right inset, since the previous one is placed from
    // its left edge.
    m_next->setGeometry(QRect(QPoint(width() - inset - button.width(), top), button));
    m_previous->setGeometry(
        QRect(QPoint(m_next->x() - buttonGap - m_previous->sizeHint().width(), top),
              m_previous->sizeHint()));
}

void MonthCalendar::paintEvent(QPaintEvent *)
{
    const LedgerPalette &palette = ledger();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    painter.setFont(uiFont(12.5, 600));
    painter.setPen(palette.ink);
    // The title's area ends where the previous button begins, so it relies on the positions set in
    // resizeEvent.
    painter.drawText(QRect(inset, inset, m_previous->x() - inset, titleHeight),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     Format::locale().toString(m_month, QStringLiteral("MMMM yyyy")));

    const TextStyle weekday = labelStyle(palette);
    painter.setFont(weekday.font);
    painter.setPen(weekday.color);
    const QDate firstShown = firstShownDay();
    for (int column = 0; column < 7; ++column) {
        // Names are taken from the first seven days shown, so the headings match the columns
        // whichever day starts the week.
        const QString name =
            Format::locale().dayName(firstShown.addDays(column).dayOfWeek(), QLocale::ShortFormat);
        painter.drawText(
            QRect(inset + column * cellWidth, gridTop - weekdayHeight, cellWidth, weekdayHeight),
            Qt::AlignCenter, name.left(2));
    }

    painter.setFont(uiFont(11.5));
    for (int index = 0; index < daysShown; ++index)
        paintDay(painter, firstShown.addDays(index));
}

void MonthCalendar::paintDay(QPainter &painter, QDate day) const
{
    const LedgerPalette &palette = ledger();
    const QRectF cell = QRectF(dayRect(day)).adjusted(1.5, 1.5, -1.5, -1.5);
    const bool pickable = isPickable(day);
    // The month number alone is enough: 42 days cannot reach the same month of another year.
    QColor text = day.month() == m_month.month() ? palette.ink : palette.inkFaint;
    if (!pickable)
        text = withOpacity(palette.inkFaint, 0.45);
    painter.setPen(Qt::NoPen);
    // The current day comes first, so hovering does not change its fill. Its text takes the canvas
    // colour to stand out from the ink.
    if (day == m_current) {
        painter.setBrush(palette.ink);
        text = palette.canvas;
    } else if (pickable && day == m_hovered) {
        painter.setBrush(palette.hover);
    } else {
        painter.setBrush(Qt::NoBrush);
    }
    // Today gets an outline, unless it is the current day, whose fill already marks it.
    if (day == QDate::currentDate() && day != m_current)
        painter.setPen(QPen(palette.border, 1));
    painter.drawRoundedRect(cell, 4, 4);
    painter.setPen(text);
    painter.drawText(cell, Qt::AlignCenter, QString::number(day.day()));
}

void MonthCalendar::mouseMoveEvent(QMouseEvent *event)
{
    const std::optional<QDate> day = dayAt(event->position().toPoint());
    // Repaints only when the pointer enters another cell or leaves the grid, not on each mouse
    // move.
    if (day != m_hovered) {
        m_hovered = day;
        update();
    }
}

void MonthCalendar::leaveEvent(QEvent *)
{
    m_hovered.reset();
    update();
}

void MonthCalendar::mouseReleaseEvent(QMouseEvent *event)
{
    const std::optional<QDate> day = dayAt(event->position().toPoint());
    if (event->button() != Qt::LeftButton || !day || !isPickable(*day))
        return;
    // The day is in range, so moveTo keeps it as it is. The calendar is up to date before the
    // signal goes out, and nothing here runs after it.
    moveTo(*day);
    emit picked(*day);
}

void MonthCalendar::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Left:
        moveTo(m_current.addDays(-1));
        break;
    case Qt::Key_Right:
        moveTo(m_current.addDays(1));
        break;
    case Qt::Key_Up:
        moveTo(m_current.addDays(-7));
        break;
    case Qt::Key_Down:
        moveTo(m_current.addDays(7));
        break;
    case Qt::Key_PageUp:
        moveTo(m_current.addMonths(-1));
        break;
    case Qt::Key_PageDown:
        moveTo(m_current.addMonths(1));
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // No range check is needed, as moveTo has already kept the current day in range.
        emit picked(m_current);
        break;
    default:
        // The base class ignores keys it has no use for, which lets them go on to the parent.
        QWidget::keyPressEvent(event);
    }
}

} // namespace korvis::ui
