/*
 * Shows one scanned message: its amount or the reason there is none, its text with the captured
 * spans, and the extracted fields. setMessage stores the message and calls fill, which shows the
 * empty page or builds the view once and then refills the same widgets for each message. The order
 * within fill matters: the captures are found first, showText places them as spans, and
 * showTransaction links cells to the spans the text view holds. Hovering over a linked cell sends
 * its group back to the text as the focused one. A palette change simply runs fill again.
 */
#include "interface/inspector.h"

#include <algorithm>

#include <QBoxLayout>
#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>

#include "app/app_model.h"
#include "app/import_files.h"
#include "interface/bank_accent.h"
#include "interface/field_cell.h"
#include "interface/inspector_texts.h"
#include "interface/kit/appearance.h"
#include "interface/kit/bank_tag.h"
#include "interface/kit/bar_button.h"
#include "interface/kit/bare_layout.h"
#include "interface/kit/empty_pane.h"
#include "interface/kit/format.h"
#include "interface/kit/hairline.h"
#include "interface/kit/money.h"
#include "interface/kit/surface.h"
#include "interface/kit/text_styles.h"
#include "interface/message_text_view.h"
#include "interface/received_text.h"
#include "text/filter_tag.h"
#include "text/standard_trim.h"
#include "text/timestamp.h"

namespace korvis::ui {

namespace {

// The header lines up with the ledger's column header beside it; with a Close button it
// grows to give the button room.
constexpr int headerHeight = 26;
constexpr int closableHeaderHeight = 32;
constexpr int sideInset = 14;
constexpr int sectionGap = 16;
constexpr int cellGap = 12;
constexpr int rowGap = 10;
constexpr int captionGap = 6;
constexpr int boxInset = 10;

// A change of the user's rules can give the same message another verdict.
bool sameVerdict(const ScannedMessage &a, const ScannedMessage &b)
{
    // The rule's index is compared as well as the bank, because two rules of one bank can capture
    // different spans from the same text.
    return a.status == b.status && a.bankId == b.bankId && a.ruleIndex == b.ruleIndex;
}

bool sameMessage(const ScannedMessage &a, const ScannedMessage &b)
{
    // With the verdict's rule, these decide the transaction too.
    return a.rowId == b.rowId && a.sender == b.sender && a.body == b.body
           && a.receivedAt == b.receivedAt && sameVerdict(a, b);
}

// The amount beside its Copy JSON button, or above it when the pane is too narrow for both.
class AmountRow : public QWidget
{
public:
    AmountRow(QLayout *figures, QWidget *button)
        : m_row(new QBoxLayout(QBoxLayout::LeftToRight, this))
        , m_figures(figures)
        , m_button(button)
    {
        m_row->setContentsMargins(0, 0, 0, 0);
        m_row->setSpacing(amountGap);
        m_row->addLayout(figures);
        m_row->addStretch();
        m_row->addWidget(button, 0, Qt::AlignVCenter);
        // Its width is the pane's to give; resizeEvent fits the content into it.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }

protected:
    // Chooses the direction from the size hints rather than the current widths, so the answer does
    // not depend on how the row is laid out now. With figures 180 wide and a button 90 wide, the
    // row needs 278 to stay side by side; at 277 the button moves below.
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        const bool sideBySide =
            width() >= m_figures->sizeHint().width() + amountGap + m_button->sizeHint().width();
        m_row->setDirection(sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        // The alignment has to change with the direction: centred against the figures in a row, at
        // the left edge under them in a column.
        m_row->setAlignment(m_button, sideBySide ? Qt::AlignVCenter : Qt::AlignLeft);
    }

private:
    static constexpr int amountGap = 8;

    QBoxLayout *m_row;
    QLayout *m_figures;
    QWidget *m_button;
};

// Turns an empty text into a missing one, so that callers have a single case for "nothing to
// show".
std::optional<QString> presentText(const std::optional<QString> &text)
{
    return text && !text->isEmpty() ? text : std::nullopt;
}

// Taking the member as a template argument makes a plain function for each field, whose address
// fits the table's value pointer.
template<OptionalText Transaction::*text>
std::optional<QString> textOf(const Transaction &transaction)
{
    return transaction.*text;
}

// Tests for presence and not for the number, so a charge of zero is formatted like any other and
// only a missing one gives nothing.
template<OptionalAmount Transaction::*amount>
std::optional<QString> amountOf(const Transaction &transaction)
{
    const std::optional<double> value = transaction.*amount;
    return value ? std::optional(Format::amount(*value)) : std::nullopt;
}

// The balance is held as text, unlike the other amounts, so an empty one has to be ruled out
// before it is formatted.
std::optional<QString> balanceOf(const Transaction &transaction)
{
    return transaction.balance && !transaction.balance->isEmpty()
               ? std::optional(Format::amountText(transaction.balance))
               : std::nullopt;
}

std::optional<QString> timestampOf(const Transaction &transaction)
{
    return transaction.timestamp ? std::optional(Timestamp::iso(*transaction.timestamp))
                                 : std::nullopt;
}

// A cell of the extracted fields, two to a row in this order.
struct ExtractedField
{
    QStringView caption;
    QStringView group; // the capture group whose span the cell links to; empty: none
    bool monospaced;
    // Returns nothing when the transaction lacks the field; an empty text may still come back, and
    // showTransaction filters it with presentText.
    std::optional<QString> (*value)(const Transaction &transaction);
};

// The order here fixes each cell's place in the grid and its index in m_fieldCells. Timestamp
// names no group, so its cell never gets a dot or a hover link.
constexpr ExtractedField extractedFields[] = {
    {.caption = u"Account",
     .group = u"account",
     .monospaced = true,
     .value = textOf<&Transaction::account>},
    {.caption = u"Balance", .group = u"balance", .monospaced = true, .value = balanceOf},
    {.caption = u"Reference",
     .group = u"reference",
     .monospaced = true,
     .value = textOf<&Transaction::reference>},
    {.caption = u"Receiver",
     .group = u"receiver",
     .monospaced = false,
     .value = textOf<&Transaction::receiver>},
    {.caption = u"Creditor",
     .group = u"creditor",
     .monospaced = false,
     .value = textOf<&Transaction::creditor>},
    {.caption = u"Service charge",
     .group = u"serviceCharge",
     .monospaced = true,
     .value = amountOf<&Transaction::serviceCharge>},
    {.caption = u"VAT", .group = u"vat", .monospaced = true, .value = amountOf<&Transaction::vat>},
    {.caption = u"Timestamp", .monospaced = true, .value = timestampOf},
};

} // namespace

Inspector::Inspector(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_pages(bare(new QStackedLayout(this)))
    , m_empty(new EmptyPane(QStringLiteral("No message selected"),
                            QStringLiteral("Pick a row to see every field the rule pulled out, "
                                           "and where it found them.")))
{
    m_pages->addWidget(m_empty);
    // The palette's colours are passed to the widgets as values, so a change of appearance has to
    // go through fill to reach them.
    connect(&Appearance::instance(), &Appearance::changed, this, &Inspector::fill);
    fill();
}

void Inspector::ensureView()
{
    // Built for the first message shown: the window opens with nothing selected, and the
    // message's view is a good part of the window's widgets.
    if (m_view)
        return;
    m_view = new QWidget;
    auto *pane = bare(new QVBoxLayout(m_view));
    pane->addWidget(buildHeader());
    pane->addWidget(new Hairline);
    pane->addWidget(buildBody(), 1);
    // Adding the page does not show it; fill makes it current once its widgets hold the message.
    m_pages->addWidget(m_view);
}

void Inspector::setMessage(std::optional<ScannedMessage> message, bool closable)
{
    // The presence test comes before the comparison, so both messages are known to exist when they
    // are dereferenced. Going from no message to no message also counts as unchanged.
    const bool unchanged = closable == m_closable && message.has_value() == m_message.has_value()
                           && (!message || sameMessage(*message, *m_message));
    if (unchanged)
        return;
    // The reader's place in the body stays while the same message is shown.
    const bool samePlace = message && m_message && message->hasId(m_message->id());
    // ensureCaptures recognises a message by its id alone, so without this reset the same message
    // under a new verdict would keep its old spans. It must run before m_message is replaced, as
    // it compares the two.
    if (samePlace && !sameVerdict(*message, *m_message))
        m_capturesFor.reset(); // found by another rule, or by none now
    m_message = std::move(message);
    m_closable = closable;
    fill();
    // Comes after fill, which may only now have built the scroll area. The pointer is still null
    // if no message has been shown yet.
    if (!samePlace && m_scroll)
        m_scroll->verticalScrollBar()->setValue(0);
}

// Keeps the captures until another message arrives or setMessage drops the id, so a refill for a
// new palette neither runs the parser again nor loses the focused group.
void Inspector::ensureCaptures(const ScannedMessage &message)
{
    if (m_capturesFor && message.hasId(*m_capturesFor))
        return;
    m_capturesFor = message.id();
    // Only a matched message is explained. Any other gets an empty list, which also clears the
    // spans of the message before it.
    m_captures = message.status == MatchStatus::matched
                     ? m_model.config().parser().explain(message.body, message.sender.text())
                     : QList<Capture>();
    // The focus named a group among the previous captures, so it is dropped together with them.
    m_focusedGroup.reset();
}

QWidget *Inspector::buildHeader()
{
    m_header = new QWidget;
    m_headerRow = bare(new QHBoxLayout(m_header));
    // Texts and colours start out blank in the builders, because fill goes on to set them right
    // after ensureView returns.
    m_verdict = styledLabel(QString(), {});
    m_headerRow->addWidget(m_verdict);
    m_headerRow->addStretch();
    m_bankTag = new BankTag(QString(), QColor());
    m_headerRow->addWidget(m_bankTag);
    m_close = new BarButton(QStringLiteral("Close"), {.icon = Icon::close, .iconOnly = true});
    connect(m_close, &BarButton::clicked, this, &Inspector::closeRequested);
    // The gap before the button goes with it.
    auto *closeSlot = new QWidget;
    auto *slotRow = bare(new QHBoxLayout(closeSlot));
    slotRow->setContentsMargins(8, 0, 0, 0);
    // This makes the slot the button's parent, and showHeader hides that parent to remove the
    // button and its gap together.
    slotRow->addWidget(m_close);
    m_headerRow->addWidget(closeSlot);
    return m_header;
}

QWidget *Inspector::buildBody()
{
    auto *body = new QWidget;
    auto *column = bare(new QVBoxLayout(body));
    column->setContentsMargins(sideInset, sideInset, sideInset, sideInset + 4);
    column->addWidget(buildAmount());
    column->addWidget(buildReason());
    column->addSpacing(sectionGap);
    column->addWidget(buildMessageBlock());
    column->addSpacing(sectionGap);
    column->addWidget(buildTransactionPart());
    auto *origin = bare(new QHBoxLayout);
    origin->setSpacing(cellGap);
    m_sender = new FieldCell(QStringLiteral("Sender"), {}, true);
    m_received = new FieldCell(QStringLiteral("Received"), {}, true);
    origin->addWidget(m_sender, 1, Qt::AlignTop);
    origin->addWidget(m_received, 1, Qt::AlignTop);
    column->addLayout(origin);
    // Where the phone's SMS filter filed the message, read from the tag on its sender.
    m_folderRow = new QWidget;
    auto *folderColumn = bare(new QVBoxLayout(m_folderRow));
    // The gap lies inside the row, so a message without a folder leaves no space behind when the
    // row is hidden.
    folderColumn->addSpacing(rowGap);
    m_folder = new FieldCell(QStringLiteral("Phone folder"), {}, false);
    folderColumn->addWidget(m_folder);
    column->addWidget(m_folderRow);
    // Takes up the spare height, so that short content stays at the top of a tall pane.
    column->addStretch();

    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The body follows the viewport's width, so long text wraps; there is no horizontal bar to
    // reach anything wider.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Left unpainted, so the canvas colour that fill gives the whole pane shows through.
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setWidget(body);
    // Has to follow setWidget, which turns the body's own background filling on.
    body->setAutoFillBackground(false);
    return m_scroll;
}

QWidget *Inspector::buildAmount()
{
    auto *figures = bare(new QVBoxLayout);
    m_amountCaption = styledLabel(QString(), {});
    figures->addWidget(m_amountCaption);
    figures->addSpacing(2);
    m_money = new Money({.size = 30});
    figures->addWidget(m_money);
    auto *copy = new BarButton(
        QStringLiteral("Copy JSON"),
        {.icon = Icon::copy, .tooltip = QStringLiteral("Copy the line this message exports as")});
    connect(copy, &BarButton::clicked, this, &Inspector::copyImportJson);
    // The figures are a layout without a widget until AmountRow adds them to its own row, which
    // takes them over.
    m_amount = new AmountRow(figures, copy);
    return m_amount;
}

QWidget *Inspector::buildReason()
{
    m_reason = new Surface(QColor());
    auto *inside = bare(new QVBoxLayout(m_reason));
    // The left inset is 12: boxInset plus the 2 that showVerdict gives the border on that side.
    inside->setContentsMargins(boxInset + 2, boxInset - 1, boxInset, boxInset - 1);
    m_reasonText = styledLabel(QString(), {});
    m_reasonText->setWordWrap(true);
    inside->addWidget(m_reasonText);
    return m_reason;
}

QWidget *Inspector::buildMessageBlock()
{
    auto *block = new QWidget;
    auto *column = bare(new QVBoxLayout(block));
    auto *caption = bare(new QHBoxLayout);
    m_messageCaption = styledLabel(QStringLiteral("MESSAGE"), {});
    caption->addWidget(m_messageCaption);
    caption->addStretch();
    m_capturedCount = styledLabel(QString(), {});
    caption->addWidget(m_capturedCount);
    column->addLayout(caption);
    column->addSpacing(captionGap);

    m_textBox = new Surface(QColor());
    auto *inside = bare(new QVBoxLayout(m_textBox));
    inside->setContentsMargins(boxInset, boxInset, boxInset, boxInset);
    m_text = new MessageTextView(QString(), {}, QColor());
    m_text->setObjectName(QStringLiteral("messageText"));
    inside->addWidget(m_text);
    column->addWidget(m_textBox);
    column->addSpacing(captionGap + 2);
    m_draftRule = new BarButton(QStringLiteral("Draft a rule…"),
                                {.tooltip = QStringLiteral("Write a rule for messages like this "
                                                           "one and see what it would parse")});
    m_draftRule->setObjectName(QStringLiteral("draftRuleButton"));
    connect(m_draftRule, &BarButton::clicked, this, [this] {
        // Reads the message at the time of the click, since the button is built once and serves
        // each message in turn. The bank is checked because it is dereferenced in the signal; the
        // body goes out trimmed, as showText displays it.
        if (m_message && m_message->bankId)
            emit draftRuleRequested(standardTrim(m_message->body), *m_message->bankId);
    });
    column->addWidget(m_draftRule, 0, Qt::AlignLeft);
    return block;
}

QWidget *Inspector::buildTransactionPart()
{
    m_transactionPart = new QWidget;
    auto *column = bare(new QVBoxLayout(m_transactionPart));
    m_extractedCaption = styledLabel(QStringLiteral("EXTRACTED"), {});
    column->addWidget(m_extractedCaption);
    column->addSpacing(captionGap + 2);
    auto *grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(cellGap);
    grid->setVerticalSpacing(rowGap);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    // Creates the cells once, without values; showTransaction fills them again for each message
    // that has a transaction.
    for (const ExtractedField &field : extractedFields) {
        auto *cell = new FieldCell(field.caption.toString(), {}, field.monospaced);
        if (!field.group.isEmpty()) {
            // A cell is linked while it carries the dot: only then does its span exist.
            connect(cell, &FieldCell::hoverChanged, this,
                    [this, cell, group = field.group.toString()](bool inside) {
                        // The dot is looked up on each hover and not when connecting, because the
                        // same cell may be linked for one message and unlinked for the next.
                        if (cell->dotColor())
                            setFocusedGroup(inside ? std::optional(group) : std::nullopt);
                    });
        }
        // A cell beside a taller one keeps its text at the top.
        const int index = int(m_fieldCells.size());
        // Even indexes go left and odd ones right: index 5, the service charge, lands in row 2,
        // column 1, counting from zero.
        grid->addWidget(cell, index / 2, index % 2, Qt::AlignTop);
        // Cells are appended in the table's order, so a cell and its ExtractedField share an
        // index; showTransaction depends on that.
        m_fieldCells.append(cell);
    }
    column->addLayout(grid);
    column->addSpacing(rowGap);
    m_rule = new FieldCell(QStringLiteral("Rule"), {}, false);
    column->addWidget(m_rule);
    // The closing gap belongs to the part, so hiding it for a message without a transaction closes
    // the space as well.
    column->addSpacing(sectionGap);
    return m_transactionPart;
}

// Brings the whole pane in line with the stored message and the palette. It can run at any time,
// as it reads only members and the model and changes neither the message nor the closable flag.
void Inspector::fill()
{
    const LedgerPalette &palette = ledger();
    fillBackground(this, palette.canvas);
    // Without a message the view is not built, and one built earlier keeps its old contents behind
    // the empty page.
    if (!m_message) {
        m_pages->setCurrentWidget(m_empty);
        return;
    }
    ensureView();
    const ScannedMessage &message = *m_message;
    ensureCaptures(message);
    // One accent goes to both the spans and the cells' dots, so a dot has the colour of the
    // highlight it points to.
    const QColor accent = accentForBank(palette, m_model.config().catalog(), message.bankId);
    showHeader(message);
    showVerdict(message);
    showText(message, accent);
    m_transactionPart->setVisible(message.transaction.has_value());
    if (message.transaction) {
        showTransaction(*message.transaction, accent);
        m_rule->setValue(presentText(ruleTitle(message, m_model.config())), std::nullopt);
    }
    m_sender->setValue(presentText(message.sender.text()), std::nullopt);
    m_received->setValue(receivedText(message), std::nullopt);
    const QStringView tag = splitFilterTag(message.sender.text()).tag;
    // The row is shown only for a sender that carries a filter tag; otherwise the cell keeps its
    // old value, out of sight.
    m_folderRow->setVisible(!tag.isEmpty());
    if (!tag.isEmpty())
        m_folder->setValue(filterFolderName(tag), std::nullopt);
    m_pages->setCurrentWidget(m_view);
}

void Inspector::showHeader(const ScannedMessage &message)
{
    const LedgerPalette &palette = ledger();
    fillBackground(m_header, palette.bar);
    m_header->setFixedHeight(m_closable ? closableHeaderHeight : headerHeight);
    // The right inset shrinks from 14 to 4 when the Close button stands at that edge.
    m_headerRow->setContentsMargins(sideInset, 0, m_closable ? 4 : sideInset, 0);
    m_verdict->setText(verdictCaption(message).toUpper());
    applyStyle(m_verdict, labelStyle(palette));
    const Bank *bank = m_model.config().catalog().bankOf(message.bankId);
    m_bankTag->setVisible(bank != nullptr);
    // The pointer is null when no bank is found for the message; the tag is then hidden and its
    // old text left alone.
    if (bank)
        m_bankTag->setTag(bank->shortName, bankAccent(*bank, palette));
    m_close->parentWidget()->setVisible(m_closable);
}

// Shows either the amount or the reason box, never both: a message with a transaction has its
// amount, any other the reason it has none.
void Inspector::showVerdict(const ScannedMessage &message)
{
    const LedgerPalette &palette = ledger();
    const auto &transaction = message.transaction;
    m_amount->setVisible(transaction.has_value());
    m_reason->setVisible(!transaction);
    if (transaction) {
        const bool credit = transaction->isCredit();
        m_amountCaption->setText(credit ? QStringLiteral("RECEIVED") : QStringLiteral("PAID"));
        applyStyle(m_amountCaption, labelStyle(palette));
        m_money->setAmount(transaction->amount, credit);
        return;
    }
    m_reason->setFill(palette.well);
    m_reason->setLeftBorder(palette.caution, 2);
    m_reasonText->setText(reasonText(message, m_model.config().catalog()));
    applyStyle(m_reasonText, {uiFont(12), palette.inkMuted});
}

void Inspector::showText(const ScannedMessage &message, const QColor &accent)
{
    const LedgerPalette &palette = ledger();
    // Capture offsets count from the start of the trimmed body.
    const QString text = standardTrim(message.body);
    // Works on the trimmed text's length, so the spans and the text given to the view below share
    // the same offsets.
    const QList<Capture> spans = placedCaptures(text.size(), m_captures);
    applyStyle(m_messageCaption, labelStyle(palette));
    m_capturedCount->setVisible(!spans.isEmpty());
    // Counts the spans that were placed, not the captures found: if one of six were left out, this
    // would read "5 captured".
    m_capturedCount->setText(QStringLiteral("%1 captured").arg(spans.size()));
    applyStyle(m_capturedCount, {uiFont(10.5), palette.inkFaint});
    m_textBox->setFill(palette.well);
    m_textBox->setOutline(palette.hairline);
    m_text->setContent(text, spans, accent);
    // A rule belongs to a bank: a message of none has nothing to draft for.
    m_draftRule->setVisible(message.bankId.has_value());
    // Given after the content, so the view's focus fits this message: the hovered group survives a
    // palette change, and the focus is empty once new captures have been found.
    m_text->setFocusedGroup(m_focusedGroup);
}

void Inspector::showTransaction(const Transaction &transaction, const QColor &accent)
{
    applyStyle(m_extractedCaption, labelStyle(ledger()));
    // Linked only to a span that is actually drawn, so a dot always has its highlight.
    const QList<Capture> &spans = m_text->spans();
    for (std::size_t index = 0; index < std::size(extractedFields); ++index) {
        const ExtractedField &field = extractedFields[index];
        // A field can have a value and still no dot, when its group has no span in the text.
        const bool linked = !field.group.isEmpty()
                            && std::any_of(spans.begin(), spans.end(), [&](const Capture &span) {
                                   return span.groupName == field.group;
                               });
        // The dot is also the mark that the hover handler checks, so passing no colour here
        // switches the cell's link off.
        m_fieldCells[qsizetype(index)]->setValue(presentText(field.value(transaction)),
                                                 linked ? std::optional(accent) : std::nullopt);
    }
}

void Inspector::setFocusedGroup(const std::optional<QString> &group)
{
    // Stored as well as passed on, because showText has to give it to the view again after each
    // refill.
    m_focusedGroup = group;
    if (m_text)
        m_text->setFocusedGroup(group);
}

void Inspector::copyImportJson()
{
    if (!m_message)
        return;
    // If no line can be made for the message, the clipboard keeps what it had and importLineCopied
    // is not emitted.
    if (const std::optional<QByteArray> json = clipboardImportLine(*m_message)) {
        QGuiApplication::clipboard()->setText(QString::fromUtf8(*json));
        emit importLineCopied();
    }
}

} // namespace korvis::ui
