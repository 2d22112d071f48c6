#pragma once

#include <optional>

#include <QDate>
#include <QWidget>

namespace korvis::ui {

class BarButton;

// One month of days to pick a day from, drawn with the palette: the month and year with
// buttons to the months before and after, the weekdays, and six weeks of days. The current
// day is filled with ink; the arrow keys move it a day or a week, Page Up and Page Down a
// month, and Return picks it, as a click on a day does. Days outside the range cannot be
// picked.
class MonthCalendar : public QWidget
{
    Q_OBJECT

public:
    MonthCalendar(QDate initial, QDate first, QDate last, QWidget *parent = nullptr);

    QSize sizeHint() const override;

signals:
    void picked(QDate day);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Where `day` is drawn; empty when it is not among the weeks shown.
    QRect dayRect(QDate day) const;
    QDate firstShownDay() const;
    std::optional<QDate> dayAt(QPoint point) const;
    bool isPickable(QDate day) const;
    // Moves the current day, within the range, and shows its month.
    void moveTo(QDate day);
    void paintDay(QPainter &painter, QDate day) const;

    QDate m_first;
    QDate m_last;
    QDate m_current;
    QDate m_month; // the first day of the month shown
    std::optional<QDate> m_hovered;
    BarButton *m_previous;
    BarButton *m_next;
};

} // namespace korvis::ui
