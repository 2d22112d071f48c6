#pragma once

#include <QString>

#include "cli/model_session.h"
#include "transfer/message_selection.h"

namespace korvis::cli {

// What the bundle of the filter's export scope carries, as rows of the loaded messages, and
// the name of this machine as the phone will show it.
struct BundleScope
{
    MessageSelection messages;
    qsizetype messageCount = 0; // the eligible messages it carries
    QString device;
};

// The eligible messages of the filter's export scope in the loaded database.
BundleScope bundleScopeOf(ModelSession &session, const CliContext &context);

} // namespace korvis::cli
