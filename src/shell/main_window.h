#pragma once

#include <QWidget>

#include "app/app_model.h"

class QSettings;

namespace korvis::ui {
class RootView;
}

namespace korvis::shell {

// The one window: the root view, the program's title and icon, and a minimum size below which
// the tight shelf no longer fits. Closing it quits the program. The root view keeps the title
// in step with the source read.
class MainWindow : public QWidget
{
    Q_OBJECT

public:
    // `preferences` must outlive the window.
    MainWindow(AppModel &model, QSettings *preferences, QWidget *parent = nullptr);

    ui::RootView *rootView() const { return m_root; }

private:
    ui::RootView *m_root;
};

} // namespace korvis::shell
