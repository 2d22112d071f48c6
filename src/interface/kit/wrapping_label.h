#pragma once

#include <vector>

#include <QLabel>

namespace korvis::ui {

// A word-wrapped label that works its height out once for each width. Layouts ask the same
// few widths over and over (a stacked layout asks every page, shown or not, several times in
// one pass), and QLabel lays its whole text out again for every answer, twice for rich text.
// The answers are kept until the text, the font, the style, the margins or the screen change.
class WrappingLabel : public QLabel
{
    Q_OBJECT

public:
    explicit WrappingLabel(const QString &text = QString(), QWidget *parent = nullptr);

    int heightForWidth(int width) const override;

protected:
    bool event(QEvent *event) override;

private:
    // What QLabel's height for a width depends on besides the font, the style, the margins and
    // the screen, which announce their changes with an event.
    struct TextSetting
    {
        QString text;
        Qt::TextFormat format;
        Qt::Alignment alignment;
        bool wordWrap;
        int margin;
        int indent;

        bool operator==(const TextSetting &) const = default;
    };
    TextSetting textSetting() const;

    mutable TextSetting m_measured;
    mutable std::vector<std::pair<int, int>> m_heights; // width, height
};

} // namespace korvis::ui
