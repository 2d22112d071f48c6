/*
 * Gives a combo box the kit's look through a style sheet made from the current palette, and paints
 * its caret by hand. The sheet removes the stock arrow and keeps room free on the right; the paint
 * step then draws the caret into that room. Styling runs once on construction and again whenever
 * the appearance changes.
 */
#include "interface/kit/choice_box.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QStyledItemDelegate>

#include "interface/kit/appearance.h"
#include "interface/kit/icons.h"
#include "interface/kit/text_styles.h"

namespace korvis::ui {

namespace {

constexpr int caretSize = 12;
// The style sheet and the caret's position both use this width, so the text and the caret stay
// apart.
constexpr int caretRoom = 24; // on the right, where the caret is drawn

// The order of the arg calls matters: the first fills %1 to %5, and the second then finds %6 as
// the lowest place left and fills it wherever it occurs.
QString choiceStyleSheet(const LedgerPalette &palette)
{
    // "combobox-popup: 0" drops the list below the box, as the menus open, rather than over it.
    return QStringLiteral(
               "QComboBox { background: %1; color: %2; border: 1px solid %3; border-radius: 4px;"
               " padding: 0px %6px 0px 8px; combobox-popup: 0; }"
               "QComboBox:hover, QComboBox:focus, QComboBox:on { border-color: %4; }"
               "QComboBox::drop-down { border: none; width: %6px; }"
               "QComboBox::down-arrow { image: none; width: 0px; height: 0px; }"
               "QComboBox QLineEdit { background: transparent; color: %2; border: none;"
               " padding: 0px; }"
               "QComboBox QAbstractItemView { background: %1; color: %2; border: 1px solid %3;"
               " padding: 4px 0px; outline: none; }"
               "QComboBox QAbstractItemView::item { padding: 4px 14px 4px 8px; border: none; }"
               "QComboBox QAbstractItemView::item:selected,"
               " QComboBox QAbstractItemView::item:hover { background: %5; color: %2; }")
        .arg(palette.canvas.name(), palette.ink.name(), palette.hairline.name(),
             palette.border.name(), palette.hover.name())
        .arg(caretRoom);
}

} // namespace

ChoiceBox::ChoiceBox(QWidget *parent)
    : QComboBox(parent)
{
    // The stock delegate draws its items past the style sheet; this one takes the menus' look.
    setItemDelegate(new QStyledItemDelegate(this));
    setFixedHeight(fieldHeight);
    setCursor(Qt::PointingHandCursor);
    connect(&Appearance::instance(), &Appearance::changed, this, &ChoiceBox::restyle);
    restyle();
}

void ChoiceBox::restyle()
{
    // The sheet holds the colours as plain text, so a new palette shows only after the sheet is
    // built again.
    const LedgerPalette &palette = ledger();
    setFont(uiFont(12.5));
    view()->setFont(uiFont(12));
    setStyleSheet(choiceStyleSheet(palette));
}

void ChoiceBox::paintEvent(QPaintEvent *event)
{
    // The base class paints first; its background would otherwise cover the caret.
    QComboBox::paintEvent(event);
    QPainter painter(this);
    const QPixmap caret =
        iconPixmap(Icon::caretDown, isEnabled() ? ledger().inkMuted : ledger().inkFaint, caretSize,
                   devicePixelRatioF());
    // The caret sits 2 left of the middle of its room: its left edge is at width - 24 + 6 - 2,
    // which leaves 8 free on its right.
    painter.drawPixmap(width() - caretRoom + (caretRoom - caretSize) / 2 - 2,
                       (height() - caretSize) / 2, caret);
}

} // namespace korvis::ui
