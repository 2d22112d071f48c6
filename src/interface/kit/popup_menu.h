#pragma once

#include <QFrame>
#include <QMenu>

namespace korvis::ui {

// The program's menus: canvas background, hairline outline, rounded corners, entries of
// 12-pixel ink text with an optional colour swatch.
QMenu *makeMenu(QWidget *parent);
// An entry preceded by a 3 × 12 bar of `swatch`, or by 3 of empty space without one.
QAction *addMenuEntry(QMenu *menu, const QString &text, const QColor &swatch = {});

// Where a popup of `size` opens below `anchor` (both in global coordinates): left-aligned
// with it, or right-aligned with it where it would pass the window's right edge, and kept
// inside `window` as far as it fits.
QPoint popupPosition(const QSize &size, const QRect &anchor, const QRect &window);

// Shows `popup` below `anchor`, inside the anchor's window, and keeps it below the anchor
// while the anchor moves or the popup changes size. A press on the anchor while the popup is
// open closes the popup only (it is not passed on to reopen it).
void showBelow(QWidget *popup, QWidget *anchor);
// Shows `popup` below `anchor` as showBelow does, or closes it when it is already open.
void toggleMenuBelow(QWidget *popup, QWidget *anchor);

// A popup that hosts one widget (the filter panel, the date picker) in the menus' look. It
// stays open while its content changes, until the user clicks outside it or on its button
// again.
class PopupPanel : public QFrame
{
    Q_OBJECT

public:
    explicit PopupPanel(QWidget *parent = nullptr);
    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }

signals:
    void closed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QWidget *m_content = nullptr;
};

} // namespace korvis::ui
