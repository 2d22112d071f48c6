#pragma once

#include <QPointer>
#include <QWidget>

namespace korvis::ui {

// Shows which control has the keyboard focus: a ring around it, drawn over its surroundings,
// whenever the focus came from the keyboard (Tab, Shift+Tab, a shortcut). A click gives focus
// without a ring, as on the desktop platforms. One ring serves the whole application; it
// follows its control as the control moves, and hides with it.
class FocusRing : public QWidget
{
    Q_OBJECT

public:
    // Starts following the focus in the whole application; the first call is the one that
    // counts. Needs a QApplication.
    static void follow();
    // The control the ring surrounds now, if any.
    static QWidget *target();

    // Thickness of the ring, and the room it takes around its control where there is room.
    static constexpr int thickness = 2;
    static constexpr int outset = 3;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    friend class FocusTracker;
    FocusRing() = default;
};

} // namespace korvis::ui
