#pragma once

class QScrollBar;

namespace korvis::ui {

struct LedgerPalette;

// Every scroll bar of the application, thin and in the palette: no arrow buttons, a rounded
// thumb in the border colour (faint ink under the pointer) on the surface it scrolls, so the
// thumb reads darker than its track on the light palette and lighter on the dark one. The
// first call starts it for the scroll bars there are and all that follow, and they change
// with the appearance. Needs a QApplication.
void thinScrollBars();

// The width of a vertical scroll bar (the height of a horizontal one).
constexpr int scrollBarExtent = 10;

} // namespace korvis::ui
