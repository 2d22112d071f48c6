#pragma once

#include <optional>
#include <utility>

#include <QColor>
#include <QList>
#include <QTextEdit>

#include "interface/kit/text_styles.h"
#include "parsing/transaction.h"

namespace korvis::ui {

// Read-only text that can be selected, with the usual selection menu. Words wrap at their
// boundaries, or anywhere when one word is wider than the space, and the text is as tall as its
// lines, so it never scrolls down or clips: the pane around it scrolls instead. Text without
// white space, one token such as a reference or a time stamp, stays on one line instead: cut
// short with an ellipsis while it does not fit, and scrolled along while it is being selected.
class SelectableText : public QTextEdit
{
    Q_OBJECT

public:
    explicit SelectableText(const TextStyle &style, const QString &text = {},
                            QWidget *parent = nullptr);

    // The text as held, no-break spaces included; line breaks as "\n".
    QString text() const;
    QColor textColor() const;
    // Replaces the text, drawn in `style`.
    void setStyledText(const TextStyle &style, const QString &text);

    // Set by setStyledText: the text is one token, kept on one line.
    bool isOneToken() const { return m_oneToken; }
    // The one token is wider than the room and shows cut short, unless it is being selected.
    bool isElided() const;

protected:
    void applyTextStyle(const TextStyle &style);
    void paintEvent(QPaintEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool showsElided() const;
    // The whole token as the tooltip while it shows cut short.
    void offerWholeText();

    bool m_oneToken = false;
};

// A message's text in monospace, with the span of every capture marked in the bank's accent:
// a tinted background, an underline and a heavier weight, all stronger for the span of the
// focused group.
class MessageTextView : public SelectableText
{
    Q_OBJECT

public:
    // `spans` must fit `text` and be in order without overlaps (see placedCaptures).
    MessageTextView(const QString &text, QList<Capture> spans, const QColor &accent,
                    QWidget *parent = nullptr);

    // Shows another text with its spans, in the palette in force; the focused group stays.
    void setContent(const QString &text, QList<Capture> spans, const QColor &accent);

    const QList<Capture> &spans() const { return m_spans; }
    const std::optional<QString> &focusedGroup() const { return m_focusedGroup; }
    // Re-styles the spans in place; the text and any selection stay.
    void setFocusedGroup(const std::optional<QString> &group);

    // Where span `index` lies in the document: the text's offsets, shifted only by CR LF
    // pairs before it, which the document keeps as one break.
    std::pair<int, int> documentRange(qsizetype index) const;
    // The underline under span `index`: its colour and thickness in pixels.
    std::pair<QColor, int> underline(qsizetype index) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool isFocused(qsizetype index) const;
    void styleSpans();
    void paintUnderline(QPainter &painter, qsizetype index) const;

    QList<Capture> m_spans;
    QList<std::pair<int, int>> m_ranges;
    QColor m_accent;
    std::optional<QString> m_focusedGroup;
};

} // namespace korvis::ui
