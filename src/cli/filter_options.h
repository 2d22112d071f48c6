#pragma once

#include "app/filters.h"
#include "cli/cli_context.h"

namespace korvis::cli {

// The export filter of --from, --to and --exclude.
ExportFilter filterOf(const CliContext &context);

} // namespace korvis::cli
