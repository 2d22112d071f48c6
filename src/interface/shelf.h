#pragma once

#include <QString>

#include "app/lens_chip.h"
#include "interface/window_metrics.h"

namespace korvis::ui {

// The window's three layouts, chosen by the content width.
enum class Shelf { tight, mid, wide };

constexpr Shelf shelfForWidth(int width)
{
    return width >= window_metrics::wideShelfFrom  ? Shelf::wide
           : width >= window_metrics::midShelfFrom ? Shelf::mid
                                                   : Shelf::tight;
}

// Only the wide shelf has room for the sidebar's full form.
constexpr SidebarForm sidebarFormOn(Shelf shelf)
{
    return shelf == Shelf::wide ? SidebarForm::full : SidebarForm::rail;
}

// "Shelf.tight", "Shelf.mid", "Shelf.wide".
QString shelfText(Shelf shelf);

// The floating inspector of the tight shelf: as wide as the window allows beside the rail.
constexpr int floatingInspectorWidth(int windowWidth)
{
    const int room = windowWidth - window_metrics::sidebarRailWidth;
    return room < window_metrics::floatingInspectorWidth ? room
                                                         : window_metrics::floatingInspectorWidth;
}

} // namespace korvis::ui
