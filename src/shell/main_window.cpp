/*
 * Sets up the window as a plain frame, filled to its edges by one root view.
 */
#include "shell/main_window.h"

#include <QVBoxLayout>

#include "interface/native_dialogs.h"
#include "interface/root_view.h"
#include "interface/window_metrics.h"

namespace korvis::shell {

MainWindow::MainWindow(AppModel &model, QSettings *preferences, QWidget *parent)
    : QWidget(parent)
    , m_root(new ui::RootView(model, ui::NativeDialogs::system(), preferences))
{
    setWindowTitle(ui::RootView::titleFor(model.source()));
    setMinimumSize(ui::window_metrics::minimumSize);
    resize(ui::window_metrics::defaultSize);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The root view was given no parent; adding it to this layout makes it the window's child,
    // deleted with it.
    layout->addWidget(m_root);
}

} // namespace korvis::shell
