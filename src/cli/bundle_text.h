#pragma once

#include "cli/model_session.h"

#include <QByteArray>

namespace korvis::cli {

struct LoadedBundle
{
    QByteArray text;
    qsizetype messageCount = 0; // the eligible messages it carries
};

// Loads the database and encodes the bundle of the filter's export scope, named after this
// machine as the phone will show it.
LoadedBundle bundleOfScope(ModelSession &session, const CliContext &context);

} // namespace korvis::cli
