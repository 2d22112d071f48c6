#pragma once

#include "interface/kit/text_styles.h"
#include "interface/kit/wrapping_label.h"

namespace korvis::ui {

// Wrapping text whose lines stand `lineHeight` times the font's size apart. QLabel offers a
// line height only through its rich-text engine, so the text goes in as an escaped paragraph;
// paragraph() gives it back as it was given. Line breaks in the text are kept.
class ParagraphLabel : public WrappingLabel
{
    Q_OBJECT

public:
    ParagraphLabel(const QString &text, const TextStyle &style, double lineHeight,
                   QWidget *parent = nullptr);

    const QString &paragraph() const { return m_paragraph; }
    void setParagraph(const QString &text);

private:
    QString m_paragraph;
    double m_lineHeight;
};

} // namespace korvis::ui
