#pragma once

#include <QtGlobal>

namespace korvis::ui {

// The desktop the program runs on, where a view says or offers something different on each:
// only macOS has chat.db, and each platform makes phone backups with its own program.
enum class HostSystem { macOS, windows, unixDesktop };

constexpr HostSystem currentHostSystem()
{
#if defined(Q_OS_MACOS) || defined(__APPLE__)
    return HostSystem::macOS;
#elif defined(Q_OS_WIN) || defined(_WIN32)
    return HostSystem::windows;
#else
    return HostSystem::unixDesktop;
#endif
}

} // namespace korvis::ui
