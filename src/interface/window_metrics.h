#pragma once

#include <QSize>

namespace korvis::ui::window_metrics {

// The sizes the window's layout is made of, in one place: its own sizes, the content widths at
// which it changes shelf, and the widths of the panes on each shelf.
inline constexpr QSize minimumSize{720, 460};
// The window's size when it first opens; the root view starts at it, so that its first
// layout is the one the window shows.
inline constexpr QSize defaultSize{1240, 760};

inline constexpr int wideShelfFrom = 1160;
inline constexpr int midShelfFrom = 900;

inline constexpr int sidebarWidth = 224;
inline constexpr int sidebarRailWidth = 48;

inline constexpr int wideInspectorWidth = 372;
inline constexpr int midInspectorWidth = 336;
// The tight shelf's inspector floats over the ledger beside the rail, at most this wide.
inline constexpr int floatingInspectorWidth = 360;

} // namespace korvis::ui::window_metrics
