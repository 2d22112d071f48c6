#pragma once

#include <optional>

#include <QDate>

class QWidget;

namespace korvis::ui {

// Asks for a day between `first` and `last` (inclusive), starting at `initial`, in a popup
// calendar below `anchor`. A popup that holds the anchor stays open underneath. Returns the
// day picked, or none when the popup is dismissed (Esc, or a click outside it).
std::optional<QDate> pickDateBelow(QWidget *anchor, QDate initial, QDate first, QDate last);

} // namespace korvis::ui
