#include "interface/kit/popup_menu.h"

#include <algorithm>

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "interface/kit/appearance.h"
#include "interface/kit/text_styles.h"

namespace korvis::ui {

namespace {

constexpr int gapBelowAnchor = 4;

// Keeps a popup below its anchor while it is open: the anchor moves whenever the labels
// beside it change, and the popup grows or shrinks with its content. It also closes the
// popup on a press over the anchor without letting that press reach the anchor, which would
// open the popup again.
class PopupAnchoring : public QObject
{
public:
    explicit PopupAnchoring(QWidget *popup)
        : QObject(popup)
        , m_popup(popup)
    {
        setObjectName(name());
        popup->installEventFilter(this);
    }

    static PopupAnchoring &of(QWidget *popup)
    {
        QObject *anchoring = popup->findChild<QObject *>(name(), Qt::FindDirectChildrenOnly);
        return anchoring ? *static_cast<PopupAnchoring *>(anchoring) : *new PopupAnchoring(popup);
    }

    void setAnchor(QWidget *anchor)
    {
        if (m_anchor == anchor)
            return;
        for (QWidget *watched : {m_anchor.data(), m_anchorWindow.data()})
            if (watched)
                watched->removeEventFilter(this);
        m_anchor = anchor;
        anchor->installEventFilter(this);
        // An anchor inside another popup moves with that popup, not within it.
        m_anchorWindow = anchor->window() != hostWindow(anchor) ? anchor->window() : nullptr;
        if (m_anchorWindow)
            m_anchorWindow->installEventFilter(this);
    }

    QPoint position() const
    {
        const QRect anchor(m_anchor->mapToGlobal(QPoint(0, 0)), m_anchor->size());
        return popupPosition(m_popup->size(), anchor, hostWindow(m_anchor)->geometry());
    }

    // Places the popup's own area (a frame the platform may add is not the popup's).
    void place() const { m_popup->setGeometry(QRect(position(), m_popup->size())); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_anchor)
            return false;
        if (watched == m_popup && event->type() == QEvent::MouseButtonPress) {
            const QPoint global = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
            const QRect anchorArea(m_anchor->mapToGlobal(QPoint(0, 0)), m_anchor->size());
            m_popup->setAttribute(Qt::WA_NoMouseReplay, anchorArea.contains(global));
        }
        const bool moved = (watched == m_anchor || watched == m_anchorWindow)
                           && m_popup->isVisible()
                           && (event->type() == QEvent::Move || event->type() == QEvent::Resize);
        // A popup takes its final size as it first shows.
        const bool resized = watched == m_popup && event->type() == QEvent::Resize;
        if ((moved || resized) && m_popup->geometry().topLeft() != position())
            place();
        return false;
    }

private:
    // The window that a popup opened from `anchor` belongs in: popups opened from a popup
    // belong in the window that the first one opened from.
    static QWidget *hostWindow(QWidget *anchor)
    {
        QWidget *window = anchor->window();
        while (window->windowType() == Qt::Popup && window->parentWidget())
            window = window->parentWidget()->window();
        return window;
    }

    // It has no meta-object of its own to be found by.
    static QString name() { return QStringLiteral("korvisPopupAnchoring"); }

    QWidget *m_popup;
    QPointer<QWidget> m_anchor;
    QPointer<QWidget> m_anchorWindow;
};

QString menuStyleSheet(const LedgerPalette &palette)
{
    return QStringLiteral("QMenu { background: %1; border: 1px solid %2; border-radius: 6px;"
                          " padding: 4px 0px; }"
                          "QMenu::item { color: %3; padding: 4px 14px 4px 8px; }"
                          "QMenu::item:selected { background: %4; }"
                          "QMenu::icon { padding-left: 8px; }")
        .arg(palette.canvas.name(), palette.hairline.name(), palette.ink.name(),
             palette.hover.name());
}

} // namespace

QMenu *makeMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setFont(uiFont(12));
    menu->setStyleSheet(menuStyleSheet(ledger()));
    return menu;
}

QAction *addMenuEntry(QMenu *menu, const QString &text, const QColor &swatch)
{
    // The swatch is drawn as the entry's icon, so entries with and without one line up.
    QPixmap bar(3, 12);
    bar.fill(swatch.isValid() ? swatch : QColor(Qt::transparent));
    QAction *action = menu->addAction(QIcon(bar), text);
    menu->setStyleSheet(menuStyleSheet(ledger()));
    return action;
}

QPoint popupPosition(const QSize &size, const QRect &anchor, const QRect &window)
{
    int x = anchor.left();
    if (x + size.width() > window.right() + 1)
        x = anchor.right() + 1 - size.width();
    x = std::max(std::min(x, window.right() + 1 - size.width()), window.left());
    int y = anchor.bottom() + 1 + gapBelowAnchor;
    y = std::max(std::min(y, window.bottom() + 1 - size.height()), window.top());
    return {x, y};
}

void showBelow(QWidget *popup, QWidget *anchor)
{
    PopupAnchoring &anchoring = PopupAnchoring::of(popup);
    anchoring.setAnchor(anchor);
    // Sized before it is placed, so that it is placed by the size it shows at.
    popup->ensurePolished();
    if (QLayout *layout = popup->layout())
        layout->activate();
    popup->adjustSize();
    if (auto *menu = qobject_cast<QMenu *>(popup)) {
        menu->popup(anchoring.position());
        return;
    }
    anchoring.place();
    popup->show();
}

void toggleMenuBelow(QWidget *popup, QWidget *anchor)
{
    if (popup->isVisible())
        popup->hide();
    else
        showBelow(popup, anchor);
}

PopupPanel::PopupPanel(QWidget *parent)
    : QFrame(parent, Qt::Popup)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 5, 1, 5);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void PopupPanel::setContent(QWidget *content)
{
    if (m_content)
        m_content->deleteLater();
    m_content = content;
    layout()->addWidget(content);
    Appearance::applyTheme(this, ledger());
}

void PopupPanel::paintEvent(QPaintEvent *)
{
    const LedgerPalette &palette = ledger();
    QPainter painter(this);
    painter.fillRect(rect(), palette.canvas);
    painter.setPen(palette.hairline);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void PopupPanel::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    emit closed();
}

} // namespace korvis::ui
