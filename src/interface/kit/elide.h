#pragma once

#include <QFontMetricsF>
#include <QString>

namespace korvis::ui {

// `text` on one line of `width`, cut short with an ellipsis where it passes, exactly as
// QFontMetricsF::elidedText cuts it, but without shaping the part of a long text that could
// never show.
QString elidedToWidth(const QString &text, const QFontMetricsF &metrics, double width);

} // namespace korvis::ui
