#pragma once

#include <QtGlobal>

namespace korvis {

// Milliseconds from the Unix epoch to Apple's, 2001-01-01T00:00:00 UTC, from which the
// Messages database counts its dates.
inline constexpr qint64 appleEpochOffsetMs = 978307200000;

} // namespace korvis
