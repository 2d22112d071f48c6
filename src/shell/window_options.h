#pragma once

#include <optional>

#include <QString>
#include <QStringList>

#include "interface/kit/ledger_palette.h"

namespace korvis::shell {

// What the window program was asked on its command line.
struct WindowOptions
{
    QString databasePath;
    std::optional<QString> configDirectory;
    std::optional<ui::Brightness> appearance;
};

// The options of `arguments` (the program name first). Prints --help or --version and exits
// on its own, like every Qt program; throws std::invalid_argument with a readable message for
// a bad command line.
WindowOptions parseWindowOptions(const QStringList &arguments);

} // namespace korvis::shell
