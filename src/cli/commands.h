#pragma once

#include "cli/cli_context.h"

namespace korvis::cli {

// Each returns the process exit status.
int rulesCommand(const CliContext &context);
int explainCommand(const CliContext &context);
int samplesCommand(const CliContext &context);

} // namespace korvis::cli
