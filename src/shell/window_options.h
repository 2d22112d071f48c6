#pragma once

#include <optional>

#include <QString>
#include <QStringList>

#include "interface/kit/ledger_palette.h"

namespace korvis::shell {

// What the window program was asked on its command line.
struct WindowOptions
{
    // --demo: the sample database, which is written only once a window can open.
    bool demo = false;
    // The --db path, or chat.db where macOS keeps it; empty with --demo.
    QString databasePath;
    // --db or --demo was given: that database is the source, not a remembered phone backup.
    bool sourceNamed = false;
    // --backup [PATH]: the backup sheet opens at the start on this device folder or folder of
    // them (without a path, on the standard backup folders), with the device named by --device
    // selected.
    bool opensBackupSheet = false;
    std::optional<QString> backupPath;
    QString device;
    std::optional<QString> configDirectory;
    std::optional<ui::Brightness> appearance;
};

// The options of `arguments` (the program name first). Prints --help or --version and exits
// on its own, like every Qt program; throws std::invalid_argument with a readable message for
// a bad command line. Needs a QCoreApplication, not a display, and changes nothing.
WindowOptions parseWindowOptions(const QStringList &arguments);

} // namespace korvis::shell
