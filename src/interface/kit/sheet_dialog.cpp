#include "interface/kit/sheet_dialog.h"

#include <algorithm>

#include <QEvent>
#include <QVBoxLayout>

#include "interface/kit/appearance.h"
#include "interface/kit/sheet_frame.h"

namespace korvis::ui {

namespace {

constexpr int hangBelowTop = 46;
// Below this, the title bar and a little content still show, however short the window.
constexpr int shortestHeight = 160;

// The window beneath every sheet that `window` may be: a sheet over a sheet ends where the
// window under both ends.
QWidget *mainWindowOf(QWidget *window)
{
    while (qobject_cast<SheetDialog *>(window) && window->parentWidget())
        window = window->parentWidget()->window();
    return window;
}

} // namespace

SheetDialog::SheetDialog(const QString &title, QWidget *content, int width, int height,
                         QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , m_frame(new SheetFrame(title, content, width, height))
    , m_height(height)
{
    setModal(true);
    setWindowTitle(title);
    // The frame draws its own rounded corners; the window around them stays clear.
    setAttribute(Qt::WA_TranslucentBackground);
    Appearance::applyTheme(this, ledger());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The dialog is the frame's size, whatever height the window leaves it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(m_frame);
    connect(m_frame, &SheetFrame::done, this, &QDialog::accept);
    // Kept in place as the window it hangs from moves or changes size.
    if (parent) {
        parent->window()->installEventFilter(this);
        mainWindowOf(parent->window())->installEventFilter(this);
    }
}

void SheetDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    place();
}

bool SheetDialog::eventFilter(QObject *watched, QEvent *event)
{
    QWidget *window = parentWidget() ? parentWidget()->window() : nullptr;
    const bool hungFrom = window && (watched == window || watched == mainWindowOf(window));
    if (hungFrom && (event->type() == QEvent::Resize || event->type() == QEvent::Move)
        && isVisible())
        place();
    return QDialog::eventFilter(watched, event);
}

void SheetDialog::place()
{
    // A sheet hangs from the top of the window it belongs to, centred across it.
    const QWidget *window = parentWidget() ? parentWidget()->window() : nullptr;
    if (!window)
        return;
    const QRect area = window->geometry();
    const int top = area.y() + hangBelowTop;
    const int bottom = mainWindowOf(parentWidget()->window())->geometry().bottom() + 1;
    m_frame->setFixedHeight(
        std::min(m_height, std::max(bottom - bottomMargin - top, shortestHeight)));
    layout()->activate();
    move(area.x() + (area.width() - width()) / 2, top);
}

} // namespace korvis::ui
