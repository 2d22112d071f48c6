#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

namespace korvis::ui {

// The program's glyphs: outline ones for buttons, filled ones for the status stamps, a bold
// check mark.
enum class Icon {
    download,
    reload,
    search,
    bank,
    funnel,
    exportBox,
    phone,
    more,
    close,
    copy,
    allMessages,
    calendar,
    folder,
    settings,
    activityLog,
    save,
    clear,
    lock,
    warning,
    previous,
    next,
    caretDown,
    matchedStamp,
    unmatchedStamp,
    nonBankStamp,
    check,
};

// The glyph drawn in `color`, `size` logical pixels square, sharp at `devicePixelRatio`.
// Rendered once per combination and kept.
QPixmap iconPixmap(Icon icon, const QColor &color, double size, double devicePixelRatio);

} // namespace korvis::ui
