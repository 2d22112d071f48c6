#pragma once

#include <QByteArray>

#include "backup/device_backup.h"
#include "cli/cli_context.h"

namespace korvis::cli {

// The password of an encrypted backup as UTF-8 bytes: the first line of --password-file FILE
// (standard input for "-") without its line ending, else typed at a prompt without echo when
// standard input is a terminal. Never taken from the command line itself, where other users
// of the machine could read it. Throws UsageError (also for a named pipe, a socket or a device
// given as the file, which is never waited on), std::runtime_error when the file is not a
// readable regular file, and backup::BackupException (passwordNeeded) when there is no way to
// ask.
QByteArray readPassword(const CliContext &context, const backup::DeviceBackup &backup);

} // namespace korvis::cli
