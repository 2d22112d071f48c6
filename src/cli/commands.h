/*
 * Declares the entry points that main's command table maps to names; they share one signature so
 * the table can hold them, and may throw, since main turns exceptions into exit statuses.
 */
#pragma once

#include "cli/cli_context.h"

namespace korvis::cli {

// Each returns the process exit status.
int scanCommand(const CliContext &context);
int rulesCommand(const CliContext &context);
int exportCommand(const CliContext &context);
int bundleCommand(const CliContext &context);
int sendCommand(const CliContext &context);
int demoDatabaseCommand(const CliContext &context);
int explainCommand(const CliContext &context);
int samplesCommand(const CliContext &context);
int backupsCommand(const CliContext &context);
int demoBackupCommand(const CliContext &context);
int tryCommand(const CliContext &context);

} // namespace korvis::cli
