#include "shell/first_paint.h"

#include <chrono>
#include <cstdio>

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace korvis::shell {

namespace {

class FirstPaintWatch : public QObject
{
public:
    FirstPaintWatch(QWidget &window, std::function<void()> painted)
        : QObject(&window)
        , m_painted(std::move(painted))
    {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            // The window's paint event comes first: its children paint and the frame goes to
            // the window system before the event loop turns again.
            QTimer::singleShot(0, parent(), std::move(m_painted));
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> m_painted;
};

} // namespace

void whenFirstPainted(QWidget &window, std::function<void()> painted)
{
    new FirstPaintWatch(window, std::move(painted));
}

void reportMoment(const char *name)
{
    const std::chrono::duration<double, std::milli> now =
        std::chrono::steady_clock::now().time_since_epoch();
    std::fprintf(stderr, "%s %.3f\n", name, now.count());
    std::fflush(stderr);
}

} // namespace korvis::shell
