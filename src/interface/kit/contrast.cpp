#include "interface/kit/contrast.h"

#include <cmath>

#include <QHash>

namespace korvis::ui {

namespace {

double linearChannel(double encoded)
{
    return encoded <= 0.04045 ? encoded / 12.92 : std::pow((encoded + 0.055) / 1.055, 2.4);
}

double relativeLuminance(const QColor &color)
{
    return 0.2126 * linearChannel(color.redF()) + 0.7152 * linearChannel(color.greenF())
           + 0.0722 * linearChannel(color.blueF());
}

bool readsOnEverySurface(const QColor &color, const LedgerPalette &palette)
{
    for (const QColor &surface : {palette.canvas, palette.bar, palette.well, palette.hover})
        if (contrastRatio(color, surface) < minimumTextContrast)
            return false;
    return true;
}

QColor findLegibleTint(const QColor &color, const LedgerPalette &palette)
{
    // Small steps keep the tint as close to the colour as the contrast allows; ink itself
    // reads on every surface, so the walk always ends.
    constexpr int steps = 50;
    for (int step = 0; step < steps; ++step) {
        const QColor tint = mix(color, palette.ink, double(step) / steps);
        if (readsOnEverySurface(tint, palette))
            return tint;
    }
    return palette.ink;
}

} // namespace

double contrastRatio(const QColor &first, const QColor &second)
{
    const double a = relativeLuminance(first);
    const double b = relativeLuminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor legibleTint(const QColor &color, const LedgerPalette &palette)
{
    // Ledger rows paint a tag each, so every colour is worked out once per palette.
    static QHash<std::pair<QRgb, bool>, QColor> known;
    const std::pair key(color.rgba(), palette.isDark());
    auto found = known.constFind(key);
    if (found == known.constEnd())
        found = known.insert(key, findLegibleTint(color, palette));
    return *found;
}

} // namespace korvis::ui
