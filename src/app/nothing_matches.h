#pragma once

#include <QString>

#include "app/lens_chip.h"

namespace korvis {

// What the ledger's "Nothing matches" pane says when nothing is left to list: what narrows the
// ledger now and how to undo it, each of them named when several narrow at once.
QString nothingMatchesText(const LedgerState &state, SidebarForm form, const ParsingConfig &config);

} // namespace korvis
