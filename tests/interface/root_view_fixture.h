#pragma once

#include <memory>

#include <QCoreApplication>
#include <QSize>
#include <QString>

#include "fake_dialogs.h"
#include "interface/root_view.h"
#include "view_fixture.h"

namespace korvis::testing {

// The whole window's content over the fixture's model, with dialogs that answer from a script.
class RootViewFixture : public ViewFixture
{
protected:
    std::unique_ptr<ui::RootView> makeRoot(QSize size = {1240, 700})
    {
        auto root = std::make_unique<ui::RootView>(*model, dialogs);
        root->resize(size);
        root->show();
        QCoreApplication::processEvents();
        return root;
    }

    FakeDialogs dialogs;
};

} // namespace korvis::testing
