#pragma once

#include <memory>

#include <QCoreApplication>
#include <QSize>
#include <QString>

#include "fake_dialogs.h"
#include "interface/root_view.h"
#include "view_fixture.h"

namespace korvis::testing {

// A CBE debit that the shipped rules parse with an account, a balance, a reference, a service
// charge and VAT.
inline const QString cbeDebitText = QStringLiteral(
    "Dear Abebe your Account 1*****1234 has been debited with ETB 1,500.00 . Service charge of  "
    "ETB10.00 and VAT(15%) of ETB1.50 with a total of ETB1511.50. Your Current Balance is ETB "
    "10,250.75. Thank you for Banking with CBE! "
    "https://apps.cbe.com.et:100/?id=FT24065ABCDE12341234");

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
