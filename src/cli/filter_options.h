#pragma once

#include "app/filters.h"
#include "cli/cli_context.h"

namespace korvis::cli {

// The export filter of --from, --to and --exclude.
ExportFilter filterOf(const CliContext &context);

// The loaded messages that the filter admits: what export, bundle and send hand on.
QList<ScannedMessage> exportScope(const QList<ScannedMessage> &messages,
                                  const ExportFilter &filter);

} // namespace korvis::cli
