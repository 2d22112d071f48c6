#include "interface/kit/date_picker.h"

#include <QEventLoop>
#include <QPointer>

#include "interface/kit/month_calendar.h"
#include "interface/kit/popup_menu.h"

namespace korvis::ui {

std::optional<QDate> pickDateBelow(QWidget *anchor, QDate initial, QDate first, QDate last)
{
    // A popup of its own, stacked on any popup the anchor sits in: a dialog window would
    // take the activation away from that popup, and the system closes it then.
    QPointer<PopupPanel> popup = new PopupPanel(anchor);
    auto *calendar = new MonthCalendar(initial, first, last);
    popup->setContent(calendar);

    std::optional<QDate> picked;
    QEventLoop loop;
    QObject::connect(calendar, &MonthCalendar::picked, popup, [&picked, &popup](QDate day) {
        picked = day;
        popup->close();
    });
    QObject::connect(popup, &PopupPanel::closed, &loop, &QEventLoop::quit);
    QObject::connect(popup, &QObject::destroyed, &loop, &QEventLoop::quit);
    showBelow(popup, anchor);
    calendar->setFocus(Qt::PopupFocusReason);
    loop.exec();
    delete popup.data(); // gone already if its anchor went while it was open
    return picked;
}

} // namespace korvis::ui
