/*
 * Builds the program's window as a plain frame around the root view, which fills it to the edges.
 */
#include "shell/main_window.h"

#include <QVBoxLayout>

#include "interface/native_dialogs.h"
#include "interface/root_view.h"

namespace korvis::shell {

MainWindow::MainWindow(AppModel &model, QSettings *preferences, QWidget *parent)
    : QWidget(parent)
    , m_root(new ui::RootView(model, ui::NativeDialogs::system(), preferences))
{
    setWindowTitle(ui::RootView::titleFor(model.source()));
    setMinimumSize(720, 460);
    resize(ui::RootView::defaultSize);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The root view was made without a parent; adding it to the layout makes this window its
    // parent, which then deletes it.
    layout->addWidget(m_root);
}

} // namespace korvis::shell
