#include "interface/kit/popup_menu.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "interface/kit/appearance.h"
#include "interface/kit/bar_button.h"
#include "interface/kit/text_styles.h"

namespace korvis::ui {

namespace {

// Closes the popup on a press over its own button without letting that press reach the
// button, which would open the popup again.
class ButtonPressGuard : public QObject
{
public:
    ButtonPressGuard(QWidget *popup, BarButton *button)
        : QObject(popup)
        , m_button(button)
    {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *popup = static_cast<QWidget *>(watched);
        if (event->type() == QEvent::MouseButtonPress) {
            const QPointF global = static_cast<QMouseEvent *>(event)->globalPosition();
            const QRect buttonArea(m_button->mapToGlobal(QPoint(0, 0)), m_button->size());
            popup->setAttribute(Qt::WA_NoMouseReplay, buttonArea.contains(global.toPoint()));
        }
        return false;
    }

private:
    BarButton *m_button;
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

void toggleMenuBelow(QWidget *menu, BarButton *button)
{
    if (menu->isVisible()) {
        menu->hide();
        return;
    }
    if (!menu->property("korvisGuarded").toBool()) {
        menu->installEventFilter(new ButtonPressGuard(menu, button));
        menu->setProperty("korvisGuarded", true);
    }
    const QPoint below = button->mapToGlobal(QPoint(0, button->height() + 4));
    if (auto *asMenu = qobject_cast<QMenu *>(menu))
        asMenu->popup(below);
    else {
        menu->move(below);
        menu->show();
    }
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

} // namespace korvis::ui
