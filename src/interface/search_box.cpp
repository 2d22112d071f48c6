#include "interface/search_box.h"

#include <algorithm>

#include <QAction>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

#include "interface/kit/appearance.h"
#include "interface/kit/icons.h"
#include "interface/kit/text_styles.h"

namespace korvis::ui {

namespace {

bool isEscape(const QKeyEvent &key)
{
    return key.key() == Qt::Key_Escape && key.modifiers() == Qt::NoModifier;
}

// Whether `key` is the shortcut of one of `window`'s commands.
bool isWindowCommand(const QWidget &window, const QKeyEvent &key)
{
    const QKeySequence pressed(key.keyCombination());
    const QList<QAction *> actions = window.findChildren<QAction *>();
    return std::any_of(actions.begin(), actions.end(), [&](const QAction *action) {
        return action->isEnabled() && action->shortcutContext() == Qt::WindowShortcut
               && action->shortcuts().contains(pressed);
    });
}

// The glyph sits this far inside the box's contents (its frame and padding), the text this far
// after the glyph.
constexpr int markInset = 3;
constexpr int markSize = 12;
constexpr int markGap = 5;
// QLineEdit keeps this much room on both sides of its text, inside its contents.
constexpr int textInset = 2;

} // namespace

SearchBox::SearchBox(const QString &hint, QWidget *parent)
    : QLineEdit(parent)
    , m_hint(hint)
{
    setAccessibleDescription(hint);
    // The glyph is painted here: a leading action would cost a 16-pixel icon slot and its
    // margins.
    setTextMargins(markInset + markSize + markGap - textInset, 0, 0, 0);
}

QFont SearchBox::hintFont()
{
    return uiFont(11);
}

QRect SearchBox::contentsArea() const
{
    QStyleOptionFrame frame;
    initStyleOption(&frame);
    return style()->subElementRect(QStyle::SE_LineEditContents, &frame, this);
}

QRect SearchBox::textArea() const
{
    return contentsArea().marginsRemoved(textMargins()).adjusted(textInset, 0, -textInset, 0);
}

bool SearchBox::event(QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        const auto &key = static_cast<const QKeyEvent &>(*event);
        if (isEscape(key) && !text().isEmpty()) {
            event->accept(); // for keyPressEvent
            return true;
        }
        // Only the commands' Control keys: Home, End and the arrows stay the field's own.
        if (key.modifiers().testFlag(Qt::ControlModifier) && isWindowCommand(*window(), key)) {
            event->ignore(); // for the window's shortcut
            return true;
        }
    }
    return QLineEdit::event(event);
}

void SearchBox::keyPressEvent(QKeyEvent *event)
{
    if (isEscape(*event) && !text().isEmpty()) {
        emit clearRequested();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

QString SearchBox::shownHint() const
{
    return QFontMetricsF(hintFont()).elidedText(m_hint, Qt::ElideRight, textArea().width());
}

void SearchBox::paintEvent(QPaintEvent *event)
{
    QLineEdit::paintEvent(event);
    const LedgerPalette &palette = ledger();
    QPainter painter(this);
    painter.drawPixmap(QPointF(contentsArea().left() + markInset, (height() - markSize) / 2.0),
                       iconPixmap(Icon::search, palette.inkFaint, markSize, devicePixelRatioF()));
    if (!text().isEmpty())
        return;
    painter.setFont(hintFont());
    painter.setPen(palette.inkFaint);
    painter.drawText(textArea(), Qt::AlignLeft | Qt::AlignVCenter, shownHint());
}

} // namespace korvis::ui
