/*
 * Keeps the heights QLabel has worked out, by width, and measures only when a width is not among
 * them. The kept heights are dropped in two ways: each question compares the label's current
 * settings with those last measured, and certain events empty the list.
 */
#include "interface/kit/wrapping_label.h"

#include <QEvent>

namespace korvis::ui {

namespace {

// A pass asks a handful of widths: the pane's, its minimum's, the column's.
constexpr std::size_t rememberedWidths = 8;

} // namespace

WrappingLabel::WrappingLabel(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{
    setWordWrap(true);
}

WrappingLabel::TextSetting WrappingLabel::textSetting() const
{
    return {text(), textFormat(), alignment(), wordWrap(), margin(), indent()};
}

int WrappingLabel::heightForWidth(int width) const
{
    TextSetting current = textSetting();
    if (current != m_measured) {
        m_measured = std::move(current);
        m_heights.clear();
    }
    for (const auto &[knownWidth, height] : m_heights) {
        if (knownWidth == width)
            return height;
    }
    const int height = QLabel::heightForWidth(width);
    // The list is in order of measuring, so a ninth width pushes out the one measured first,
    // however recently it was asked for.
    if (m_heights.size() == rememberedWidths)
        m_heights.erase(m_heights.begin());
    m_heights.emplace_back(width, height);
    return height;
}

bool WrappingLabel::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::ContentsRectChange:
    case QEvent::ScreenChangeInternal:
        m_heights.clear();
        break;
    default:
        break;
    }
    return QLabel::event(event);
}

} // namespace korvis::ui
