#include "interface/draft_preview_pane.h"

#include <QBoxLayout>
#include <QLabel>
#include <QListWidget>

#include "interface/bank_accent.h"
#include "interface/inspector_texts.h"
#include "interface/kit/appearance.h"
#include "interface/kit/bar_button.h"
#include "interface/kit/bare_layout.h"
#include "interface/kit/format.h"
#include "interface/kit/text_styles.h"
#include "interface/message_text_view.h"
#include "text/standard_trim.h"

namespace korvis::ui {

namespace {

// The order of the buttons. m_groupButtons is filled from this array, and later loops pair the two
// by index, so both must keep the same order and length.
const DraftPreviewPane::Group groups[] = {DraftPreviewPane::Group::newlyParsed,
                                          DraftPreviewPane::Group::takenOver,
                                          DraftPreviewPane::Group::leftToEarlier};

QString groupTitle(DraftPreviewPane::Group group, std::size_t count)
{
    switch (group) {
    case DraftPreviewPane::Group::newlyParsed:
        return QStringLiteral("Newly parsed %1").arg(Format::count(qint64(count)));
    case DraftPreviewPane::Group::takenOver:
        return QStringLiteral("Taken over %1").arg(Format::count(qint64(count)));
    case DraftPreviewPane::Group::leftToEarlier:
        break;
    }
    return QStringLiteral("Left to earlier rules %1").arg(Format::count(qint64(count)));
}

// The first line of a message, for the example list.
QString firstLine(const QString &body)
{
    // Trimmed before the line break is sought, so leading blank lines don't give an empty entry:
    // "\nPaid 5\nBalance 9" becomes "Paid 5 …".
    const QString text = standardTrim(body);
    const qsizetype end = text.indexOf(u'\n');
    return end < 0 ? text : text.left(end) + QStringLiteral(" …");
}

} // namespace

QString transactionLine(const Transaction &transaction)
{
    // Direction and amount are present for every transaction; the parts after them appear only
    // when the rule captured them, as in "Debit 40.00 · account 1234 · VAT 0.50".
    QStringList parts{
        (transaction.isCredit() ? QStringLiteral("Credit ") : QStringLiteral("Debit "))
        + Format::amount(transaction.amount)};
    // Takes text captures as they stand. The service charge and VAT are amounts and go through the
    // formatter instead.
    const auto add = [&parts](const char *name, const OptionalText &value) {
        if (value)
            parts.append(QLatin1String(name) + u' ' + QString(*value));
    };
    add("reference", transaction.reference);
    add("account", transaction.account);
    add("receiver", transaction.receiver);
    add("creditor", transaction.creditor);
    add("balance", transaction.balance);
    if (transaction.serviceCharge)
        parts.append(QStringLiteral("service charge ")
                     + Format::amount(*transaction.serviceCharge));
    if (transaction.vat)
        parts.append(QStringLiteral("VAT ") + Format::amount(*transaction.vat));
    return parts.join(QStringLiteral(" · "));
}

DraftPreviewPane::DraftPreviewPane(QWidget *parent)
    : QWidget(parent)
    , m_counts(styledLabel(QString(), {}))
    , m_examples(new QListWidget)
    , m_exampleText(new MessageTextView(QString(), {}, QColor()))
    , m_transaction(styledLabel(QString(), {}))
{
    auto *column = bare(new QVBoxLayout(this));
    column->setSpacing(8);
    m_counts->setWordWrap(true);
    column->addWidget(m_counts);
    auto *groupRow = bare(new QHBoxLayout);
    groupRow->setSpacing(6);
    for (const Group group : groups) {
        auto *button = new BarButton(groupTitle(group, 0));
        connect(button, &BarButton::clicked, this, [this, group] { chooseGroup(group); });
        m_groupButtons.append(button);
        groupRow->addWidget(button);
    }
    groupRow->addStretch();
    column->addLayout(groupRow);
    m_examples->setObjectName(QStringLiteral("examples"));
    m_exampleText->setObjectName(QStringLiteral("exampleText"));
    m_examples->setFrameShape(QFrame::NoFrame);
    m_examples->setUniformItemSizes(true);
    connect(m_examples, &QListWidget::currentRowChanged, this, &DraftPreviewPane::chooseExample);
    column->addWidget(m_examples, 1);
    m_exampleText->setMinimumHeight(60);
    column->addWidget(m_exampleText);
    m_transaction->setWordWrap(true);
    m_transaction->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_transaction);
    connect(&Appearance::instance(), &Appearance::changed, this, &DraftPreviewPane::restyle);
    restyle();
}

// The stored values and the accent must be set before chooseGroup() at the end, which reads them
// to fill the list and mark the captures.
void DraftPreviewPane::show(const BankCatalog &catalog, const DraftRule &draft,
                            const DraftPreview &preview, const QList<ScannedMessage> &messages)
{
    m_preview = preview;
    m_messages = messages;
    m_accent = accentForBank(ledger(), catalog, draft.rule.bankId);
    // The new figures are in, so the summary returns from faint to full ink.
    setRunning(false);
    QString counts;
    // With a pattern that doesn't compile, zeros would read like a result, so the summary says
    // that nothing ran.
    if (!preview.error.isEmpty()) {
        counts = QStringLiteral("The pattern doesn’t compile, so nothing was tried.");
    } else {
        counts = QStringLiteral("Tried on %1 message(s) of the bank: would newly parse %2, take "
                                "over %3 from later rules, leave %4 to earlier rules.")
                     .arg(Format::count(preview.tried),
                          Format::count(qint64(preview.newlyParsed.size())),
                          Format::count(qint64(preview.takenOver.size())),
                          Format::count(qint64(preview.leftToEarlier.size())));
        if (preview.gaveUp > 0) {
            counts += QStringLiteral(" Gave up on %1 that would take too long.")
                          .arg(Format::count(preview.gaveUp));
        }
    }
    m_counts->setText(counts);
    // Counts come from the whole groups, not from the shortened example list.
    for (qsizetype index = 0; index < m_groupButtons.size(); ++index)
        m_groupButtons[index]->setLabel(groupTitle(groups[index], members(groups[index]).size()));
    // Keeps the group the user was looking at, so editing a draft doesn't throw the view back to
    // the first one.
    chooseGroup(m_group);
}

void DraftPreviewPane::setRunning(bool running)
{
    m_running = running;
    restyle();
}

void DraftPreviewPane::chooseGroup(Group group)
{
    // Set before the list is touched: clearing it and selecting a row can both call
    // chooseExample(), which looks its row up in m_group.
    m_group = group;
    for (qsizetype index = 0; index < m_groupButtons.size(); ++index)
        m_groupButtons[index]->setOptions({.active = groups[index] == group});
    m_examples->clear();
    const std::vector<qsizetype> &rows = members(group);
    // A group of 250 lists its first 100 messages while its button still says 250. List rows and
    // group positions start alike, so a list row indexes the group directly.
    const std::size_t shown = std::min(rows.size(), std::size_t(examplesShown));
    for (std::size_t index = 0; index < shown; ++index)
        m_examples->addItem(firstLine(m_messages.at(rows[index]).body));
    // Selecting row 0 fills the detail through the signal. An empty group has no row to select,
    // and a list that was already empty sends no signal, so the detail is cleared by hand.
    if (shown > 0)
        m_examples->setCurrentRow(0);
    else
        chooseExample(-1);
}

void DraftPreviewPane::chooseExample(int row)
{
    const std::vector<qsizetype> &rows = members(m_group);
    // Covers no selection (-1), a row beyond the group and a preview without a parser, as before
    // the first show().
    if (row < 0 || std::size_t(row) >= rows.size() || !m_preview.parser) {
        m_exampleText->setContent(QString(), {}, m_accent);
        m_transaction->clear();
        return;
    }
    // at(), not [], which would detach the list: a copy of every loaded message.
    const ScannedMessage &message = m_messages.at(rows[std::size_t(row)]);
    const QString text = standardTrim(message.body);
    m_exampleText->setContent(
        text,
        placedCaptures(text.size(), m_preview.parser->explain(message.body, message.sender.text())),
        m_accent);
    // The preview keeps only positions, not transactions, so the chosen message is scanned anew,
    // with its arrival time and sender.
    const ParseOutcome outcome =
        m_preview.parser->scan(message.body, message.receivedAt, message.sender.text());
    m_transaction->setText(outcome.transaction ? transactionLine(*outcome.transaction)
                                               : QStringLiteral("No transaction"));
}

QString DraftPreviewPane::countsText() const
{
    return m_counts->text();
}

QString DraftPreviewPane::transactionText() const
{
    return m_transaction->text();
}

// The reference points into m_preview and holds until the next show() replaces it. Before the
// first show() each group is empty.
const std::vector<qsizetype> &DraftPreviewPane::members(Group group) const
{
    switch (group) {
    case Group::newlyParsed:
        return m_preview.newlyParsed;
    case Group::takenOver:
        return m_preview.takenOver;
    case Group::leftToEarlier:
        break;
    }
    return m_preview.leftToEarlier;
}

void DraftPreviewPane::restyle()
{
    // Runs at construction, on a change of appearance and whenever the running state changes; it
    // touches only fonts and colours, so texts and selection stay.
    const LedgerPalette &palette = ledger();
    // Figures of an earlier draft stay readable but faint until the new ones come.
    applyStyle(m_counts, {uiFont(12), m_running ? palette.inkFaint : palette.ink});
    applyStyle(m_transaction, monoStyle(palette.ink, 11.5));
    // Starts from the list's present palette, so roles not set here keep their colours.
    QPalette listPalette = m_examples->palette();
    listPalette.setColor(QPalette::Base, palette.well);
    listPalette.setColor(QPalette::Text, palette.ink);
    listPalette.setColor(QPalette::Highlight, palette.hover);
    listPalette.setColor(QPalette::HighlightedText, palette.ink);
    m_examples->setPalette(listPalette);
    m_examples->setFont(uiFont(12));
}

} // namespace korvis::ui
