/*
 * Maps each shelf to its text; wide shares the final return, so no path ends without a value.
 */
#include "interface/shelf.h"

namespace korvis::ui {

QString shelfText(Shelf shelf)
{
    switch (shelf) {
    case Shelf::tight:
        return QStringLiteral("Shelf.tight");
    case Shelf::mid:
        return QStringLiteral("Shelf.mid");
    case Shelf::wide:
        break;
    }
    return QStringLiteral("Shelf.wide");
}

} // namespace korvis::ui
