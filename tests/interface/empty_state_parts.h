#pragma once

#include <QString>

#include "interface/empty_state.h"
#include "interface/kit/bar_button.h"
#include "interface/kit/empty_pane.h"
#include "interface/message_list.h"

namespace korvis::testing {

// The button labelled `label` of the empty state that the window's ledger shows; null when it
// shows none.
inline ui::BarButton *emptyStateButton(const QWidget &root, const QString &label)
{
    for (ui::BarButton *button :
         root.findChild<ui::MessageList *>()->emptyState()->pane()->findChildren<ui::BarButton *>())
        if (button->label() == label)
            return button;
    return nullptr;
}

} // namespace korvis::testing
