#include "interface/kit/elide.h"

namespace korvis::ui {

QString elidedToWidth(const QString &text, const QFontMetricsF &metrics, double width)
{
    // Eliding shapes the whole text, and a message body can run to hundreds of characters
    // where a cell shows a few dozen: a prefix of twice what the width holds on average is
    // elided first. When that prefix overflows, the whole text elides to the same line; when
    // it fits after all (narrow letters), the whole text decides.
    qsizetype enough = qsizetype(2 * width / metrics.averageCharWidth()) + 1;
    if (text.size() > enough) {
        if (text.at(enough - 1).isHighSurrogate())
            --enough;
        const QString prefix = text.left(enough);
        QString elided = metrics.elidedText(prefix, Qt::ElideRight, width);
        if (elided != prefix)
            return elided;
    }
    return metrics.elidedText(text, Qt::ElideRight, width);
}

} // namespace korvis::ui
