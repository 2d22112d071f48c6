#include "interface/inspector.h"

#include <algorithm>

#include <QBoxLayout>
#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include "app/app_model.h"
#include "interface/field_cell.h"
#include "interface/inspector_texts.h"
#include "interface/kit/appearance.h"
#include "interface/kit/bank_accent.h"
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

bool sameMessage(const ScannedMessage &a, const ScannedMessage &b)
{
    // The configuration never changes, so these decide the verdict and the transaction too.
    return a.rowId == b.rowId && a.sender == b.sender && a.body == b.body &&
           a.receivedAt == b.receivedAt && a.status == b.status && a.bankId == b.bankId;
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
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        const bool sideBySide =
            width() >= m_figures->sizeHint().width() + amountGap + m_button->sizeHint().width();
        m_row->setDirection(sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        m_row->setAlignment(m_button, sideBySide ? Qt::AlignVCenter : Qt::AlignLeft);
    }

private:
    static constexpr int amountGap = 8;

    QBoxLayout *m_row;
    QLayout *m_figures;
    QWidget *m_button;
};

std::optional<QString> presentText(const std::optional<QString> &text)
{
    return text && !text->isEmpty() ? text : std::nullopt;
}

std::optional<QString> amountOf(const std::optional<double> &value)
{
    return value ? std::optional(Format::amount(*value)) : std::nullopt;
}

} // namespace

Inspector::Inspector(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_layout(new QVBoxLayout(this))
{
    bare(m_layout);
    rebuild();
}

void Inspector::setMessage(std::optional<ScannedMessage> message, bool closable)
{
    const bool unchanged = closable == m_closable && message.has_value() == m_message.has_value() &&
                           (!message || sameMessage(*message, *m_message));
    if (unchanged)
        return;
    m_message = std::move(message);
    m_closable = closable;
    rebuild();
}

void Inspector::refresh()
{
    rebuild();
}

void Inspector::ensureCaptures(const ScannedMessage &message)
{
    if (m_capturesFor && message.hasId(*m_capturesFor))
        return;
    m_capturesFor = message.id();
    m_captures = message.status == MatchStatus::matched
                     ? m_model.config().parser().explain(message.body, message.sender)
                     : QList<Capture>();
    m_focusedGroup.reset();
}

void Inspector::rebuild()
{
    const LedgerPalette &palette = ledger();
    fillBackground(this, palette.canvas);

    // A rebuild for the same message keeps the reader's place in the body.
    std::optional<int> scrolled;
    if (m_content && m_message && m_capturesFor && m_message->hasId(*m_capturesFor))
        if (auto *scroll = m_content->findChild<QScrollArea *>())
            scrolled = scroll->verticalScrollBar()->value();
    // The old view may hold the very button whose click led here: it goes once that is over.
    if (m_content) {
        m_content->hide();
        m_content->setParent(nullptr);
        m_content->deleteLater();
    }
    m_text = nullptr;

    m_content = m_message ? messageView(*m_message, palette)
                          : new EmptyPane(QStringLiteral("No message selected"),
                                          QStringLiteral("Pick a row to see every field the rule "
                                                         "pulled out, and where it found them."));
    m_layout->addWidget(m_content);
    // At once rather than on the next turn of the event loop, so that a grab sees it.
    m_content->show();
    if (QScrollArea *scroll = scrolled ? m_content->findChild<QScrollArea *>() : nullptr)
        // The scroll range exists only once the new body is laid out.
        QTimer::singleShot(0, scroll, [scroll, value = *scrolled] {
            scroll->verticalScrollBar()->setValue(value);
        });
}

QWidget *Inspector::messageView(const ScannedMessage &message, const LedgerPalette &palette)
{
    ensureCaptures(message);
    const QColor accent = accentForBank(palette, m_model.config().catalog(), message.bankId);

    auto *body = new QWidget;
    auto *column = bare(new QVBoxLayout(body));
    column->setContentsMargins(sideInset, sideInset, sideInset, sideInset + 4);
    column->addWidget(message.transaction ? amount(*message.transaction, palette)
                                          : reason(message, palette));
    column->addSpacing(sectionGap);
    column->addWidget(rawMessage(message, accent, palette));
    column->addSpacing(sectionGap);
    if (const auto &transaction = message.transaction) {
        column->addWidget(fields(*transaction, accent, palette));
        column->addSpacing(rowGap);
        column->addWidget(
            cell(QStringLiteral("Rule"), transaction->description, {}, false, accent));
        column->addSpacing(sectionGap);
    }
    auto *origin = bare(new QHBoxLayout);
    origin->setSpacing(cellGap);
    origin->addWidget(cell(QStringLiteral("Sender"), message.sender, {}, true, accent), 1,
                      Qt::AlignTop);
    origin->addWidget(
        cell(QStringLiteral("Received"), Format::dateTime(message.receivedAt), {}, true, accent), 1,
        Qt::AlignTop);
    column->addLayout(origin);
    column->addStretch();

    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(body);
    body->setAutoFillBackground(false);

    auto *view = new QWidget;
    auto *pane = bare(new QVBoxLayout(view));
    pane->addWidget(header(message, palette));
    pane->addWidget(new Hairline);
    pane->addWidget(scroll, 1);
    return view;
}

QWidget *Inspector::header(const ScannedMessage &message, const LedgerPalette &palette)
{
    auto *bar = new QWidget;
    fillBackground(bar, palette.bar);
    bar->setFixedHeight(m_closable ? closableHeaderHeight : headerHeight);
    auto *row = bare(new QHBoxLayout(bar));
    row->setContentsMargins(sideInset, 0, m_closable ? 4 : sideInset, 0);
    row->addWidget(styledLabel(verdictCaption(message).toUpper(), labelStyle(palette)));
    row->addStretch();
    if (const Bank *bank =
            message.bankId ? m_model.config().catalog().bank(*message.bankId) : nullptr)
        row->addWidget(new BankTag(bank->shortName, bankAccent(*bank, palette)));
    if (m_closable) {
        row->addSpacing(8);
        auto *close =
            new BarButton(QStringLiteral("Close"), {.icon = Icon::close, .iconOnly = true});
        connect(close, &BarButton::clicked, this, &Inspector::closeRequested);
        row->addWidget(close);
    }
    return bar;
}

QWidget *Inspector::amount(const Transaction &transaction, const LedgerPalette &palette)
{
    const bool credit = transaction.isCredit();
    auto *figures = bare(new QVBoxLayout);
    figures->addWidget(styledLabel(credit ? QStringLiteral("RECEIVED") : QStringLiteral("PAID"),
                                   labelStyle(palette)));
    figures->addSpacing(2);
    figures->addWidget(new Money(transaction.amount, credit, 30, 600));
    auto *copy = new BarButton(
        QStringLiteral("Copy JSON"),
        {.icon = Icon::copy, .tooltip = QStringLiteral("Copy the line this message exports as")});
    connect(copy, &BarButton::clicked, this, &Inspector::copyImportJson);
    return new AmountRow(figures, copy);
}

QWidget *Inspector::reason(const ScannedMessage &message, const LedgerPalette &palette)
{
    auto *note = new Surface(palette.well);
    note->setLeftBorder(palette.caution, 2);
    auto *inside = bare(new QVBoxLayout(note));
    inside->setContentsMargins(boxInset + 2, boxInset - 1, boxInset, boxInset - 1);
    QLabel *text = styledLabel(reasonText(message, m_model.config().catalog()),
                               {uiFont(12), palette.inkMuted});
    text->setWordWrap(true);
    inside->addWidget(text);
    return note;
}

QWidget *Inspector::rawMessage(const ScannedMessage &message, const QColor &accent,
                               const LedgerPalette &palette)
{
    // Capture offsets count from the start of the trimmed body.
    const QString text = standardTrim(message.body);
    const QList<Capture> spans = placedCaptures(text.size(), m_captures);

    auto *block = new QWidget;
    auto *column = bare(new QVBoxLayout(block));
    auto *caption = bare(new QHBoxLayout);
    caption->addWidget(styledLabel(QStringLiteral("MESSAGE"), labelStyle(palette)));
    caption->addStretch();
    if (!spans.isEmpty())
        caption->addWidget(styledLabel(QStringLiteral("%1 captured").arg(spans.size()),
                                       {uiFont(10.5), palette.inkFaint}));
    column->addLayout(caption);
    column->addSpacing(captionGap);

    auto *box = new Surface(palette.well);
    box->setOutline(palette.hairline);
    auto *inside = bare(new QVBoxLayout(box));
    inside->setContentsMargins(boxInset, boxInset, boxInset, boxInset);
    m_text = new MessageTextView(text, spans, accent);
    m_text->setFocusedGroup(m_focusedGroup);
    inside->addWidget(m_text);
    column->addWidget(box);
    return block;
}

QWidget *Inspector::fields(const Transaction &transaction, const QColor &accent,
                           const LedgerPalette &palette)
{
    auto *block = new QWidget;
    auto *column = bare(new QVBoxLayout(block));
    column->addWidget(styledLabel(QStringLiteral("EXTRACTED"), labelStyle(palette)));
    column->addSpacing(captionGap + 2);
    auto *grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(cellGap);
    grid->setVerticalSpacing(rowGap);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    const auto place = [&](int row, int side, FieldCell *field) {
        // A cell beside a taller one keeps its text at the top.
        grid->addWidget(field, row, side, Qt::AlignTop);
    };
    place(0, 0,
          cell(QStringLiteral("Account"), transaction.account, QStringLiteral("account"), true,
               accent));
    place(0, 1,
          cell(QStringLiteral("Balance"),
               transaction.balance && !transaction.balance->isEmpty()
                   ? std::optional(Format::amountText(transaction.balance))
                   : std::nullopt,
               QStringLiteral("balance"), true, accent));
    place(1, 0,
          cell(QStringLiteral("Reference"), transaction.reference, QStringLiteral("reference"),
               true, accent));
    place(1, 1,
          cell(QStringLiteral("Receiver"), transaction.receiver, QStringLiteral("receiver"), false,
               accent));
    place(2, 0,
          cell(QStringLiteral("Creditor"), transaction.creditor, QStringLiteral("creditor"), false,
               accent));
    place(2, 1,
          cell(QStringLiteral("Service charge"), amountOf(transaction.serviceCharge),
               QStringLiteral("serviceCharge"), true, accent));
    place(3, 0,
          cell(QStringLiteral("VAT"), amountOf(transaction.vat), QStringLiteral("vat"), true,
               accent));
    place(3, 1,
          cell(QStringLiteral("Timestamp"),
               transaction.timestamp ? std::optional(Timestamp::iso(*transaction.timestamp))
                                     : std::nullopt,
               {}, true, accent));
    column->addLayout(grid);
    return block;
}

FieldCell *Inspector::cell(const QString &label, const std::optional<QString> &value,
                           const QString &group, bool mono, const QColor &accent)
{
    // Linked only to a span that is actually drawn, so a dot always has its highlight.
    const QList<Capture> &spans = m_text ? m_text->spans() : QList<Capture>();
    const bool linked = !group.isEmpty() &&
                        std::any_of(spans.begin(), spans.end(),
                                    [&](const Capture &span) { return span.groupName == group; });
    auto *field = new FieldCell(label, presentText(value), mono,
                                linked ? std::optional(accent) : std::nullopt);
    if (linked)
        connect(field, &FieldCell::hoverChanged, this, [this, group](bool inside) {
            setFocusedGroup(inside ? std::optional(group) : std::nullopt);
        });
    return field;
}

void Inspector::setFocusedGroup(const std::optional<QString> &group)
{
    m_focusedGroup = group;
    if (m_text)
        m_text->setFocusedGroup(group);
}

void Inspector::copyImportJson()
{
    if (!m_message)
        return;
    if (const std::optional<QByteArray> json = clipboardImportLine(*m_message))
        QGuiApplication::clipboard()->setText(QString::fromUtf8(*json));
}

} // namespace korvis::ui
