/*
 * Turns an icon, a colour, a size and a pixel ratio into a pixmap. The icon's SVG comes from the
 * embedded resources, the colour is written into its text, and the result is rendered onto a
 * transparent pixmap. Two static caches, one of sources per icon and one of finished pixmaps per
 * combination, are never emptied and take no lock, so calls belong on the GUI thread.
 */
#include "interface/kit/icons.h"

#include <cmath>

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

namespace korvis::ui {

namespace {

QString fileName(Icon icon)
{
    // Without a default case, a compiler that checks enum switches can report a new icon that has
    // no name here.
    switch (icon) {
    case Icon::download:
        return QStringLiteral("download-simple");
    case Icon::reload:
        return QStringLiteral("arrow-clockwise");
    case Icon::search:
        return QStringLiteral("magnifying-glass");
    case Icon::bank:
        return QStringLiteral("bank");
    case Icon::funnel:
        return QStringLiteral("funnel");
    case Icon::exportBox:
        return QStringLiteral("export");
    case Icon::phone:
        return QStringLiteral("device-mobile");
    case Icon::more:
        return QStringLiteral("dots-three");
    case Icon::close:
        return QStringLiteral("x");
    case Icon::copy:
        return QStringLiteral("copy");
    case Icon::allMessages:
        return QStringLiteral("tray");
    case Icon::calendar:
        return QStringLiteral("calendar-blank");
    case Icon::folder:
        return QStringLiteral("folder-open");
    case Icon::settings:
        return QStringLiteral("gear-six");
    case Icon::activityLog:
        return QStringLiteral("list-dashes");
    case Icon::save:
        return QStringLiteral("floppy-disk");
    case Icon::clear:
        return QStringLiteral("x-circle");
    case Icon::lock:
        return QStringLiteral("lock-simple");
    case Icon::warning:
        return QStringLiteral("warning-circle");
    case Icon::previous:
        return QStringLiteral("caret-left");
    case Icon::next:
        return QStringLiteral("caret-right");
    case Icon::caretDown:
        return QStringLiteral("caret-down");
    case Icon::matchedStamp:
        return QStringLiteral("check-circle-fill");
    case Icon::unmatchedStamp:
        return QStringLiteral("question-fill");
    case Icon::nonBankStamp:
        return QStringLiteral("minus-circle-fill");
    case Icon::check:
        return QStringLiteral("check-bold");
    }
    return {};
}

QByteArray svgSource(Icon icon)
{
    static QHash<Icon, QByteArray> sources;
    auto found = sources.find(icon);
    if (found == sources.end()) {
        QFile file(QStringLiteral(":/icons/%1.svg").arg(fileName(icon)));
        file.open(QIODevice::ReadOnly); // embedded at build time: cannot be missing
        found = sources.insert(icon, file.readAll());
    }
    // The returned copy shares its bytes until written to, so the caller can replace the colour
    // without changing the cached source.
    return *found;
}

} // namespace

QPixmap iconPixmap(Icon icon, const QColor &color, double size, double devicePixelRatio)
{
    static QHash<QString, QPixmap> rendered;
    // The alpha belongs in the key because it changes the pixels: search in opaque black, size 16
    // at ratio 1.5, gives "2|#ff000000|16|1.5".
    const QString key = QStringLiteral("%1|%2|%3|%4")
                            .arg(int(icon))
                            .arg(color.name(QColor::HexArgb))
                            .arg(size)
                            .arg(devicePixelRatio);
    if (const auto found = rendered.constFind(key); found != rendered.constEnd())
        return *found;

    // The glyphs paint with currentColor, which is what recolours them.
    QByteArray source = svgSource(icon);
    // The alpha is left out here because the painter's opacity applies it below.
    source.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
    QSvgRenderer renderer(source);
    // Rounded up to whole pixels: size 15 at ratio 1.25 is 18.75, so the pixmap gets 19.
    const int pixels = int(std::ceil(size * devicePixelRatio));
    QPixmap pixmap(pixels, pixels);
    pixmap.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is changed and copied into the cache.
        QPainter painter(&pixmap);
        painter.setOpacity(color.alphaF());
        renderer.render(&painter);
    }
    // Set only after painting, so that the painter above works in device pixels.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    rendered.insert(key, pixmap);
    return pixmap;
}

} // namespace korvis::ui
