#pragma once

#include <QString>

namespace korvis {

// The word for the computer the program runs on, in the texts that name it: "Mac" on macOS,
// "computer" elsewhere, where "This Mac" and AirDrop would name what the user does not have.
// The phone's own screen "Import from Mac" keeps its name everywhere: that is what it shows.
inline QString thisComputer()
{
#ifdef Q_OS_MACOS
    return QStringLiteral("Mac");
#else
    return QStringLiteral("computer");
#endif
}

// How a saved file reaches the phone from this computer.
inline QString waysOntoThePhone()
{
#ifdef Q_OS_MACOS
    return QStringLiteral("AirDrop, Files");
#else
    return QStringLiteral("a cloud drive, Files");
#endif
}

} // namespace korvis
