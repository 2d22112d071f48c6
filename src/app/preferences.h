#pragma once

#include <memory>

#include <QSettings>

namespace korvis {

// The platform's own preferences store for the program (NSUserDefaults on macOS, an INI file
// under the XDG configuration folder on Linux), shared by the window and the command line.
inline std::unique_ptr<QSettings> openPreferences()
{
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       QStringLiteral("Korvis"), QStringLiteral("Korvis Export"));
}

} // namespace korvis
