/*
 * Builds one style sheet from the palette and brings it to scroll bars by two routes: an
 * application-wide event filter catches bars as they are polished, and a pass over all widgets
 * reaches those that already exist, again whenever the appearance changes. Both routes compare
 * sheets before setting one.
 */
#include "interface/kit/scroll_bars.h"

#include <QApplication>
#include <QEvent>
#include <QScrollBar>

#include "interface/kit/appearance.h"

namespace korvis::ui {

namespace {

QString styleSheet(const LedgerPalette &palette)
{
    // The 10-pixel extent less a 2-pixel margin on either side leaves a thumb 6 pixels thick,
    // which the 3-pixel radius rounds into half circles. QColor::name() writes #rrggbb, so any
    // alpha in the palette colours is dropped.
    return QStringLiteral("QScrollBar { background: transparent; border: none; margin: 0px; }"
                          "QScrollBar:vertical { width: %1px; }"
                          "QScrollBar:horizontal { height: %1px; }"
                          "QScrollBar::handle { background: %2; border-radius: 3px; margin: 2px; }"
                          "QScrollBar::handle:vertical { min-height: 24px; }"
                          "QScrollBar::handle:horizontal { min-width: 24px; }"
                          "QScrollBar::handle:hover, QScrollBar::handle:pressed { background: %3; }"
                          "QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px;"
                          " border: none; background: none; }"
                          "QScrollBar::add-page, QScrollBar::sub-page { background: none; }")
        .arg(scrollBarExtent)
        .arg(palette.border.name(), palette.inkFaint.name());
}

void restyle(QScrollBar *bar, const QString &sheet)
{
    // Setting a style sheet polishes the bar once more, which comes back here.
    if (bar->styleSheet() != sheet)
        bar->setStyleSheet(sheet);
}

// Styles each scroll bar as it is polished, before it first shows.
class ScrollBarStyler : public QObject
{
public:
    ScrollBarStyler()
        : QObject(qApp)
        , m_sheet(styleSheet(ledger()))
    {
        qApp->installEventFilter(this);
        connect(&Appearance::instance(), &Appearance::changed, this, &ScrollBarStyler::restyleAll);
        restyleAll();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Polish)
            if (auto *bar = qobject_cast<QScrollBar *>(watched))
                restyle(bar, m_sheet);
        // The event is only observed; returning true would keep the bar from being polished.
        return false;
    }

private:
    void restyleAll()
    {
        // Must be replaced before the loop: setting a sheet polishes the bar, and the filter would
        // then compare it with the old m_sheet and put that back.
        m_sheet = styleSheet(ledger());
        for (QWidget *widget : QApplication::allWidgets())
            if (auto *bar = qobject_cast<QScrollBar *>(widget))
                restyle(bar, m_sheet);
    }

    QString m_sheet;
};

} // namespace

void thinScrollBars()
{
    // The static is initialised once, so later calls do nothing.
    [[maybe_unused]] static const auto *styler = new ScrollBarStyler; // owned by qApp
}

} // namespace korvis::ui
