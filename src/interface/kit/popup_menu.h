#pragma once

#include <QFrame>
#include <QMenu>

namespace korvis::ui {

class BarButton;

// The program's menus: canvas background, hairline outline, rounded corners, entries of
// 12-pixel ink text with an optional colour swatch.
QMenu *makeMenu(QWidget *parent);
// An entry preceded by a 3 × 12 bar of `swatch`, or by 3 of empty space without one.
QAction *addMenuEntry(QMenu *menu, const QString &text, const QColor &swatch = {});

// Shows `menu` below `button`, or closes it when it is already open. A press on the button
// while the menu is open closes the menu only (it is not passed on to reopen it).
void toggleMenuBelow(QWidget *menu, BarButton *button);

// A popup that hosts one widget (the filter panel) in the menus' look. It stays open while
// its content changes, until the user clicks outside it or on its button again.
class PopupPanel : public QFrame
{
    Q_OBJECT

public:
    explicit PopupPanel(QWidget *parent = nullptr);
    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_content = nullptr;
};

} // namespace korvis::ui
