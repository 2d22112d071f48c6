#include "interface/kit/focus_ring.h"

#include <QApplication>
#include <QFocusEvent>
#include <QPainter>

#include "interface/kit/appearance.h"

namespace korvis::ui {

// Watches every focus change of the application and places the one ring.
class FocusTracker : public QObject
{
public:
    FocusTracker()
        : QObject(qApp)
    {
        qApp->installEventFilter(this);
        connect(&Appearance::instance(), &Appearance::changed, this, [this] {
            if (m_ring)
                m_ring->update();
        });
    }

    QWidget *target() const { return m_ring && m_ring->isVisible() ? m_target.data() : nullptr; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::FocusIn:
            if (watched->isWidgetType())
                focusIn(static_cast<QWidget *>(watched),
                        static_cast<QFocusEvent *>(event)->reason());
            break;
        case QEvent::FocusOut:
        case QEvent::Hide:
            if (watched == m_target && m_ring)
                m_ring->hide();
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::ZOrderChange:
            if (watched == m_target && m_ring && m_ring->isVisible())
                place();
            break;
        default:
            break;
        }
        return false;
    }

private:
    static bool fromKeyboard(Qt::FocusReason reason)
    {
        return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason
               || reason == Qt::ShortcutFocusReason;
    }

    // A window, or the content that fills one, is no control: a ring around all of it would
    // say nothing.
    static bool isControl(const QWidget *widget)
    {
        return !widget->isWindow() && widget->parentWidget()
               && widget->size() != widget->window()->size();
    }

    void focusIn(QWidget *widget, Qt::FocusReason reason)
    {
        // Focus that comes back to the control it left (the window was inactive, a menu was
        // open) brings its ring back only when it had one.
        const bool returning =
            (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            && widget == m_target && m_keyboard;
        if (!returning) {
            m_target = widget;
            m_keyboard = fromKeyboard(reason) && isControl(widget);
        }
        if (!m_keyboard) {
            if (m_ring)
                m_ring->hide();
            return;
        }
        if (!m_ring)
            m_ring = new FocusRing;
        m_ring->setParent(widget->parentWidget());
        m_ring->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Showing may lay out the parent, and so move the control (a control that has just
        // appeared takes its place then): it is placed after.
        m_ring->show();
        place();
    }

    void place()
    {
        const QWidget *parent = m_target->parentWidget();
        const int outset = FocusRing::outset;
        m_ring->setGeometry(m_target->geometry().adjusted(-outset, -outset, outset, outset)
                            & parent->rect());
        m_ring->raise();
    }

    QPointer<QWidget> m_target;
    QPointer<FocusRing> m_ring;
    bool m_keyboard = false;
};

namespace {

FocusTracker *tracker = nullptr;

} // namespace

void FocusRing::follow()
{
    if (!tracker)
        tracker = new FocusTracker;
}

QWidget *FocusRing::target()
{
    return tracker ? tracker->target() : nullptr;
}

void FocusRing::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double half = thickness / 2.0;
    painter.setPen(QPen(ledger().inkMuted, thickness));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), 6, 6);
}

} // namespace korvis::ui
