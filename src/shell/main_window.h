#pragma once

#include <QWidget>

#include "app/app_model.h"

namespace korvis::ui {
class RootView;
}

namespace korvis::shell {

// The one window: the root view, the program's title and icon, and a minimum size below which
// the tight shelf no longer fits. Closing it quits the program.
class MainWindow : public QWidget
{
    Q_OBJECT

public:
    explicit MainWindow(AppModel &model, QWidget *parent = nullptr);

    ui::RootView *rootView() const { return m_root; }

private:
    ui::RootView *m_root;
};

} // namespace korvis::shell
