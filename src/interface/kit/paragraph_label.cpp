/*
 * Puts plain text into a rich-text label as one styled div, keeping the unescaped original beside
 * it; escaping makes markup in the text show literally.
 */
#include "interface/kit/paragraph_label.h"

#include <cmath>

namespace korvis::ui {

ParagraphLabel::ParagraphLabel(const QString &text, const TextStyle &style, double lineHeight,
                               QWidget *parent)
    : WrappingLabel(QString(), parent)
    , m_lineHeight(lineHeight)
{
    setContentsMargins(0, 0, 0, 0);
    setTextFormat(Qt::RichText);
    applyStyle(this, style);
    setParagraph(text);
}

void ParagraphLabel::setParagraph(const QString &text)
{
    m_paragraph = text;
    // The text is inserted last, so a "%1" inside it is not taken for a placeholder.
    setText(QStringLiteral("<div style=\"line-height:%1%; white-space:pre-wrap\">%2</div>")
                .arg(std::lround(m_lineHeight * 100))
                .arg(text.toHtmlEscaped()));
}

} // namespace korvis::ui
