/*
 * Shows read-only text whose height follows its document, and marks capture spans in it. The base
 * class chooses between wrapped words and a single line for one token, and paints the token itself
 * when it has to be cut short. The subclass inserts its text piece by piece, noting the document
 * range of each span, and the styling and the underlines then work from those ranges. So m_spans
 * and m_ranges must keep the same length and order.
 */
#include "interface/message_text_view.h"

#include <algorithm>
#include <cmath>

#include <QAbstractTextDocumentLayout>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

#include "interface/kit/appearance.h"
#include "interface/kit/text_styles.h"

namespace korvis::ui {

namespace {

constexpr double textSize = 12;

// The opacities fade the accent colour, the thickness is in pixels and the weight is a font
// weight.
struct SpanLook
{
    double backgroundOpacity;
    double underlineOpacity;
    int underlineThickness;
    int weight;
};

constexpr SpanLook restingLook{0.1, 0.35, 1, 500};
constexpr SpanLook focusedLook{0.3, 0.9, 2, 700};

} // namespace

SelectableText::SelectableText(const TextStyle &style, const QString &text, QWidget *parent)
    : QTextEdit(parent)
{
    applyTextStyle(style);
    setFrameShape(QFrame::NoFrame);
    viewport()->setAutoFillBackground(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // The width is the layout's to give; the height follows from it.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);

    QTextDocument *document = this->document();
    // Otherwise the document would keep an undo history of text the user cannot edit.
    document->setUndoRedoEnabled(false);
    document->setDocumentMargin(0);
    if (!text.isEmpty())
        QTextCursor(document).insertText(text);
    // setReadOnly picks interaction flags of its own, so the flags wanted here are set after it.
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Selecting takes a click; Tab does not stop at every value of the pane.
    setFocusPolicy(Qt::ClickFocus);

    // Rounded up so the last line is not clipped: a document 31.2 high gets 32 pixels. The text is
    // inserted before this connection exists, so the first height is set by hand below.
    connect(document->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this](const QSizeF &size) { setFixedHeight(int(std::ceil(size.height()))); });
    setFixedHeight(int(std::ceil(document->size().height())));
}

QString SelectableText::text() const
{
    // toRawText keeps no-break spaces, which toPlainText would turn into ordinary ones, but it
    // separates paragraphs with U+2029.
    return document()->toRawText().replace(QChar::ParagraphSeparator, u'\n');
}

QColor SelectableText::textColor() const
{
    return palette().color(QPalette::Text);
}

void SelectableText::applyTextStyle(const TextStyle &style)
{
    setFont(style.font);
    QPalette colors = palette();
    colors.setColor(QPalette::Text, style.color);
    // With the viewport's own fill off as well, the background of the surrounding pane shows
    // through.
    colors.setColor(QPalette::Base, Qt::transparent);
    setPalette(colors);
    // Setting it lays the whole text out again, even when it is the same font.
    if (document()->defaultFont() != style.font)
        document()->setDefaultFont(style.font);
}

void SelectableText::setStyledText(const TextStyle &style, const QString &text)
{
    applyTextStyle(style);
    // Empty text counts as one token too. A no-break space is white space here, so text holding
    // one wraps.
    m_oneToken = std::none_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
    setLineWrapMode(m_oneToken ? QTextEdit::NoWrap : QTextEdit::WidgetWidth);
    // Setting equal text again would lose the selection.
    if (text != this->text())
        setPlainText(text);
    horizontalScrollBar()->setValue(0);
    offerWholeText();
}

bool SelectableText::isElided() const
{
    // idealWidth is the unwrapped width of the line: a token 180 pixels wide is elided in a
    // viewport of 120 and whole in one of 200.
    return m_oneToken && document()->idealWidth() > viewport()->width();
}

bool SelectableText::showsElided() const
{
    // While selecting, the whole token is there to scroll along.
    return isElided() && !hasFocus() && !textCursor().hasSelection();
}

void SelectableText::offerWholeText()
{
    // Depends on both the text and the width, so setStyledText and resizeEvent each call it; an
    // empty string removes the tooltip.
    setToolTip(isElided() ? text() : QString());
}

void SelectableText::paintEvent(QPaintEvent *event)
{
    // Only the painting is cut short. The document still holds the whole token, so selecting and
    // copying work on all of it.
    if (!showsElided()) {
        QTextEdit::paintEvent(event);
        return;
    }
    // The first line of the document stands at the top with no margin, so the cut text sits
    // exactly where the whole one would.
    QPainter painter(viewport());
    painter.setFont(font());
    painter.setPen(textColor());
    const QRect area = viewport()->rect();
    painter.drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     QFontMetricsF(font()).elidedText(text(), Qt::ElideRight, area.width()));
}

void SelectableText::focusOutEvent(QFocusEvent *event)
{
    QTextEdit::focusOutEvent(event);
    // The selection menu takes the focus while it is open, and copies the selection after.
    if (!m_oneToken || event->reason() == Qt::PopupFocusReason)
        return;
    // showsElided stays false while anything is selected, so the ellipsis returns only once the
    // selection is gone. The scroll bar is reset last because setting the cursor can scroll to it.
    QTextCursor cursor = textCursor();
    cursor.clearSelection();
    setTextCursor(cursor);
    horizontalScrollBar()->setValue(0);
}

void SelectableText::resizeEvent(QResizeEvent *event)
{
    QTextEdit::resizeEvent(event);
    offerWholeText();
}

MessageTextView::MessageTextView(const QString &text, QList<Capture> spans, const QColor &accent,
                                 QWidget *parent)
    : SelectableText(monoStyle(ledger().ink, textSize), {}, parent)
{
    setContent(text, std::move(spans), accent);
}

void MessageTextView::setContent(const QString &text, QList<Capture> spans, const QColor &accent)
{
    // Applied on each call because the ledger's ink may have changed with the palette.
    applyTextStyle(monoStyle(ledger().ink, textSize));
    m_spans = std::move(spans);
    m_accent = accent;
    m_ranges.clear();
    QTextCursor cursor(document());
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    // The emptied document keeps one block, which could still carry the format of an earlier span.
    cursor.setBlockCharFormat(QTextCharFormat());
    // Plain runs between the spans, each span recorded where the document put it.
    qsizetype position = 0;
    for (const Capture &span : m_spans) {
        // For "Paid 500 to X" with a span 5 to 8, this inserts "Paid ", the next insertion adds
        // "500" and records {5, 8}, and " to X" follows the loop. Reading the range from the
        // cursor accounts for line breaks: in "ab\r\ncd" a span 4 to 6 is recorded as {3, 5}.
        cursor.insertText(text.mid(position, span.start - position), QTextCharFormat());
        const int from = cursor.position();
        cursor.insertText(text.mid(span.start, span.end - span.start), QTextCharFormat());
        m_ranges.append({from, cursor.position()});
        position = span.end;
    }
    cursor.insertText(text.mid(position), QTextCharFormat());
    // Needs the full text and every range in place. Formatting moves no characters, so the ranges
    // stay valid when the focus changes later.
    styleSpans();
    viewport()->update();
}

void MessageTextView::setFocusedGroup(const std::optional<QString> &group)
{
    if (group == m_focusedGroup)
        return;
    m_focusedGroup = group;
    styleSpans();
    viewport()->update();
}

std::pair<int, int> MessageTextView::documentRange(qsizetype index) const
{
    return m_ranges.at(index);
}

std::pair<QColor, int> MessageTextView::underline(qsizetype index) const
{
    const SpanLook &look = isFocused(index) ? focusedLook : restingLook;
    return {withOpacity(m_accent, look.underlineOpacity), look.underlineThickness};
}

bool MessageTextView::isFocused(qsizetype index) const
{
    // With no focused group no span is focused; otherwise every span of that name is.
    return m_focusedGroup && m_spans.at(index).groupName == *m_focusedGroup;
}

void MessageTextView::styleSpans()
{
    for (qsizetype index = 0; index < m_spans.size(); ++index) {
        const SpanLook &look = isFocused(index) ? focusedLook : restingLook;
        // A fresh format replaces the old one whole, so a span that loses the focus drops from
        // weight 700 back to 500. The cursor below is separate from the widget's, which leaves the
        // user's selection alone.
        QTextCharFormat format;
        format.setBackground(withOpacity(m_accent, look.backgroundOpacity));
        format.setFontWeight(look.weight);
        QTextCursor cursor(document());
        cursor.setPosition(m_ranges[index].first);
        cursor.setPosition(m_ranges[index].second, QTextCursor::KeepAnchor);
        cursor.setCharFormat(format);
    }
}

void MessageTextView::paintEvent(QPaintEvent *event)
{
    SelectableText::paintEvent(event);
    // The text engine draws underlines one pixel thick in the text's colour; the spans need
    // their own colour and a thicker line when focused, so they are drawn here.
    QPainter painter(viewport());
    // Line positions are in document coordinates, while the painter starts in those of the
    // viewport.
    painter.translate(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    for (qsizetype index = 0; index < m_spans.size(); ++index)
        paintUnderline(painter, index);
}

void MessageTextView::paintUnderline(QPainter &painter, qsizetype index) const
{
    const auto [from, to] = m_ranges.at(index);
    const auto [color, thickness] = underline(index);
    const double below = QFontMetricsF(font()).underlinePos();
    const QAbstractTextDocumentLayout *documentLayout = document()->documentLayout();
    // The range is half open: a block that starts exactly at `to` is not part of the span.
    for (QTextBlock block = document()->findBlock(from); block.isValid() && block.position() < to;
         block = block.next()) {
        const QTextLayout *layout = block.layout();
        const QPointF origin = documentLayout->blockBoundingRect(block).topLeft();
        const int blockStart = block.position();
        for (int lineIndex = 0; lineIndex < layout->lineCount(); ++lineIndex) {
            const QTextLine line = layout->lineAt(lineIndex);
            const int start = std::max(from, blockStart + line.textStart());
            const int end = std::min(to, blockStart + line.textStart() + line.textLength());
            if (start >= end)
                continue;
            // cursorToX counts from the start of the block, not of the document.
            const double left = line.cursorToX(start - blockStart);
            const double right = line.cursorToX(end - blockStart);
            // Baseline plus the font's underline offset, rounded to a whole pixel so the thin line
            // stays even: 15 + 11.1 + 1.3 = 27.4 gives 27.
            const double top = std::round(origin.y() + line.y() + line.ascent() + below);
            painter.fillRect(QRectF(origin.x() + left, top, right - left, thickness), color);
        }
    }
}

} // namespace korvis::ui
