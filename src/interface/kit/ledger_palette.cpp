/*
 * Holds the two colour sets and the arithmetic that derives further colours from them. Each set is
 * a function static, built on the first call and returned by const reference, so callers may keep
 * the reference while the program runs. The two functions at the end return new colours and leave
 * the palettes untouched.
 */
#include "interface/kit/ledger_palette.h"

namespace korvis::ui {

const LedgerPalette &LedgerPalette::dark()
{
    // The initialisers must keep the order in which the struct declares its fields, and a new role
    // needs a value in both palettes. QColor takes these RGB numbers as fully opaque.
    static const LedgerPalette palette{.canvas = QColor(0x14171B),
                                       .bar = QColor(0x191D22),
                                       .well = QColor(0x1E232A),
                                       .hairline = QColor(0x272D35),
                                       .border = QColor(0x3A424D),
                                       .ink = QColor(0xE6EAF0),
                                       .inkMuted = QColor(0x98A2AE),
                                       .inkFaint = QColor(0x69737F),
                                       .hover = QColor(0x232A33),
                                       .positive = QColor(0x4CBF89),
                                       .negative = QColor(0xEE7A6B),
                                       .caution = QColor(0xD6A345),
                                       .brightness = Brightness::dark};
    return palette;
}

const LedgerPalette &LedgerPalette::light()
{
    static const LedgerPalette palette{.canvas = QColor(0xFFFFFF),
                                       .bar = QColor(0xF3F5F7),
                                       .well = QColor(0xF7F9FA),
                                       .hairline = QColor(0xE2E6EB),
                                       .border = QColor(0xC9D0D8),
                                       .ink = QColor(0x11161C),
                                       .inkMuted = QColor(0x5A6472),
                                       .inkFaint = QColor(0x8B95A3),
                                       .hover = QColor(0xE9EDF2),
                                       .positive = QColor(0x0F6B45),
                                       .negative = QColor(0xA32E22),
                                       .caution = QColor(0x8A5A08),
                                       .brightness = Brightness::light};
    return palette;
}

const LedgerPalette &LedgerPalette::of(Brightness brightness)
{
    return brightness == Brightness::dark ? dark() : light();
}

QColor withOpacity(QColor color, double opacity)
{
    // Replaces the alpha the colour had rather than scaling it; the parameter is a copy, so the
    // caller's colour stays as it was.
    color.setAlphaF(float(opacity));
    return color;
}

QColor mix(const QColor &from, const QColor &to, double factor)
{
    // A factor of 0.25 takes a channel from 100 to 125 on its way to 200. Keep the factor within 0
    // to 1: a channel outside 0 to 255 makes the QColor invalid.
    const auto channel = [factor](int a, int b) { return qRound(a + (b - a) * factor); };
    return QColor(channel(from.red(), to.red()), channel(from.green(), to.green()),
                  channel(from.blue(), to.blue()), channel(from.alpha(), to.alpha()));
}

} // namespace korvis::ui
