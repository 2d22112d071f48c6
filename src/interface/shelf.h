#pragma once

#include <QString>

namespace korvis::ui {

// The window's three layouts, chosen by the content width.
enum class Shelf { tight, mid, wide };

constexpr Shelf shelfForWidth(int width)
{
    return width >= 1160 ? Shelf::wide : width >= 900 ? Shelf::mid : Shelf::tight;
}

// "Shelf.tight", "Shelf.mid", "Shelf.wide".
QString shelfText(Shelf shelf);

// The floating inspector of the tight shelf: as wide as the window allows beside the rail.
constexpr int floatingInspectorWidth(int windowWidth)
{
    return windowWidth - 48 < 360 ? windowWidth - 48 : 360;
}

} // namespace korvis::ui
