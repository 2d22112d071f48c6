#include "interface/rules_sheet.h"

#include <algorithm>
#include <utility>

#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>

#include "app/app_model.h"
#include "interface/bank_accent.h"
#include "interface/kit/appearance.h"
#include "interface/kit/bank_tag.h"
#include "interface/kit/bar_button.h"
#include "interface/kit/bare_layout.h"
#include "interface/kit/format.h"
#include "interface/kit/surface.h"
#include "interface/kit/text_styles.h"
#include "interface/rule_editor.h"
#include "interface/rule_removal_bar.h"
#include "parsing/rule_statistics.h"

namespace korvis::ui {

namespace {

constexpr int sheetWidth = 760;
constexpr int sheetHeight = 560;

QString describe(const SmsPattern &rule)
{
    return rule.description.isEmpty() ? QStringLiteral("(no description)") : rule.description;
}

// The broken test has to come first, because `compiled` is dereferenced for the rules that get
// past it. An empty exactMatcherReason() reads as plain "Compiled".
QString stateOf(const CompiledPattern &rule)
{
    if (rule.isBroken())
        return QStringLiteral("Broken — ") + rule.brokenReason;
    const QString reason = rule.compiled->exactMatcherReason();
    return reason.isEmpty() ? QStringLiteral("Compiled")
                            : QStringLiteral("JavaScript-exact matcher — ") + reason;
}

// The give-up part appears only above zero: 12 parsed, 40 tried and 3 given up gives "12 parsed of
// 40 tried · gave up on 3", and with 0 given up the text ends after "tried".
QString figuresOf(const RuleStatistics &statistics)
{
    QString figures = QStringLiteral("%1 parsed of %2 tried")
                          .arg(Format::count(statistics.parsed), Format::count(statistics.tried));
    if (statistics.gaveUp > 0)
        figures += QStringLiteral(" · gave up on %1").arg(Format::count(statistics.gaveUp));
    return figures;
}

} // namespace

RuleRow::RuleRow(const Content &content, QWidget *parent)
    : QWidget(parent)
    , m_content(content)
{
    const LedgerPalette &palette = ledger();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(10);
    row->addWidget(styledLabel(content.place, monoStyle(palette.inkFaint, 11)), 0, Qt::AlignTop);
    row->addWidget(new BankTag(content.bank, content.accent), 0, Qt::AlignTop);
    auto *text = bare(new QVBoxLayout);
    text->setSpacing(2);
    QLabel *title = styledLabel(content.title, {uiFont(12.5, 500), palette.ink});
    // Only the title is disabled, not the row: Qt disables the children of a disabled widget, and
    // then "Turn on" could not be clicked.
    title->setEnabled(content.enabled);
    text->addWidget(title);
    QLabel *state = styledLabel(content.state,
                                {uiFont(11), content.broken ? palette.negative : palette.inkMuted});
    state->setWordWrap(true);
    text->addWidget(state);
    row->addLayout(text, 1);
    row->addWidget(styledLabel(content.figures, monoStyle(palette.inkMuted, 11)), 0, Qt::AlignTop);
    if (content.mine) {
        // Connects the button's click straight to one of the row's own signals. The row changes
        // nothing itself; whoever made it decides what the signal does.
        const auto add = [this, row](const QString &label, void (RuleRow::*signal)()) {
            auto *button = new BarButton(label);
            connect(button, &BarButton::clicked, this, signal);
            row->addWidget(button, 0, Qt::AlignTop);
        };
        add(QStringLiteral("Edit…"), &RuleRow::editRequested);
        // The label names what a click will do, not the state the rule is in.
        add(content.enabled ? QStringLiteral("Turn off") : QStringLiteral("Turn on"),
            &RuleRow::enabledToggled);
        add(QStringLiteral("Remove"), &RuleRow::removeRequested);
    }
    // The cursor follows the same `enabled` flag that mousePressEvent() tests, so a pointing hand
    // shows where a click is answered.
    setCursor(content.enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void RuleRow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_content.enabled)
        emit chosen();
    QWidget::mousePressEvent(event);
}

// Makes the content widget before the base class is built, so that the frame and m_content get the
// same pointer.
RulesSheet::RulesSheet(AppModel &model, QWidget *parent)
    : RulesSheet(model, new QWidget, parent)
{}

RulesSheet::RulesSheet(AppModel &model, QWidget *content, QWidget *parent)
    : SheetDialog(QStringLiteral("Rules"), content, sheetWidth, sheetHeight, parent)
    , m_model(model)
    , m_content(content)
    , m_summary(styledLabel(QString(), {}))
    , m_rows(new Surface(ledger().canvas))
    , m_column(bare(new QVBoxLayout(m_rows)))
    , m_removalBar(new RuleRemovalBar)
{
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(10);
    auto *top = bare(new QHBoxLayout);
    top->addWidget(m_summary, 1);
    auto *draft = new BarButton(QStringLiteral("Draft a rule…"));
    connect(draft, &BarButton::clicked, this, [this] {
        const auto &banks = m_model.config().catalog().banks();
        auto *editor =
            new RuleEditor(m_model, QString(), banks.empty() ? 0 : banks.front().id, this);
        editor->setAttribute(Qt::WA_DeleteOnClose);
        editor->open();
    });
    top->addWidget(draft);
    column->addLayout(top);
    // Outside the list, so it stays in sight however far the list is scrolled.
    column->addWidget(m_removalBar);
    connect(m_removalBar, &RuleRemovalBar::removeConfirmed, this, &RulesSheet::confirmRemoval);
    connect(m_removalBar, &RuleRemovalBar::undoRequested, this, &RulesSheet::undoRemoval);
    const auto followActivity = [this] {
        m_removalBar->setActionsEnabled(!isBusy(m_model.activity()));
    };
    connect(&model, &AppModel::activityChanged, this, followActivity);
    followActivity();

    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(m_rows);
    column->addWidget(scroll, 1);

    connect(&model, &AppModel::messagesChanged, this, &RulesSheet::rebuild);
    connect(&model, &AppModel::configChanged, this, &RulesSheet::rebuild);
    connect(&Appearance::instance(), &Appearance::changed, this, &RulesSheet::rebuild);
    rebuild();
}

QStringList RulesSheet::unmatchedLines() const
{
    return m_unmatchedLines;
}

QString RulesSheet::summary() const
{
    return m_summary->text();
}

void RulesSheet::rebuild()
{
    // Colours are fetched anew on each call, which is how a change of appearance reaches the
    // summary, the backgrounds and the new rows.
    const LedgerPalette &palette = ledger();
    fillBackground(m_content, palette.canvas);
    m_rows->setFill(palette.canvas);
    // takeAt() hands over the layout item but not its widget, so both have to go. The widget is
    // hidden now and deleted later because the rebuild may have been set off by a button inside
    // that very row, whose click is still being handled. Spacers and the final stretch have no
    // widget and are just deleted.
    while (QLayoutItem *item = m_column->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // These pointers lead to rows that are about to be deleted, so they are dropped before new
    // rows are added.
    m_ruleRows.clear();
    m_unmatchedLines.clear();

    const ParsingConfig &config = m_model.config();
    const auto &patterns = config.patterns();
    // Counts user rules among the compiled patterns, not in the user's document; turned-off rules
    // get their rows from the document in addRules().
    const auto mine = std::count_if(patterns.begin(), patterns.end(),
                                    [](const CompiledPattern &rule) { return rule.isUserRule(); });
    QString summary = QStringLiteral("%1 rules for %2 banks · %3 broken · %4 mine")
                          .arg(patterns.size())
                          .arg(config.catalog().banks().size())
                          .arg(config.brokenPatterns().size())
                          .arg(mine);
    if (!m_model.documents().userRulesProblem.isEmpty()) {
        summary += QStringLiteral("\nYour own rules couldn’t be used (%1); the shipped rules "
                                  "still work.")
                       .arg(m_model.documents().userRulesProblem);
    }
    m_summary->setText(summary);
    m_summary->setWordWrap(true);
    applyStyle(m_summary, {uiFont(12), palette.inkMuted});
    addUnmatched();
    addRules();
    // Takes up the height left over, so a short list stays at the top. The next rebuild() removes
    // it along with the rows.
    m_column->addStretch();
}

void RulesSheet::addUnmatched()
{
    const std::vector<UnmatchedCount> unmatched = unmatchedByBank(m_model.messages());
    if (unmatched.empty())
        return;
    m_column->addWidget(captionLabel(QStringLiteral("Unmatched, by bank"), ledger()));
    const BankCatalog &catalog = m_model.config().catalog();
    // One width for all, so that the list reads as a column rather than a ragged edge.
    QList<BarButton *> buttons;
    for (const UnmatchedCount &entry : unmatched) {
        const Bank *bank = catalog.bank(entry.bankId);
        const QString name = bank ? bank->shortName : QString::number(entry.bankId);
        auto *button = new BarButton(
            QStringLiteral("%1  %2 unmatched").arg(name, Format::count(qint64(entry.count))));
        connect(button, &BarButton::clicked, this,
                [this, id = entry.bankId] { emit unmatchedBankChosen(id); });
        buttons.append(button);
        auto *line = bare(new QHBoxLayout);
        line->setContentsMargins(12, 2, 12, 2);
        line->addWidget(button);
        line->addStretch();
        auto *holder = new QWidget;
        holder->setLayout(line);
        m_column->addWidget(holder);
        m_unmatchedLines.append(name + u' ' + QString::number(entry.count));
    }
    int widest = 0;
    for (const BarButton *button : std::as_const(buttons))
        widest = std::max(widest, button->sizeHint().width());
    for (BarButton *button : std::as_const(buttons))
        button->setFixedWidth(widest);
    m_column->addSpacing(10);
}

// Goes over two lists: first the compiled patterns, then the user's document for the turned-off
// rules, whose rows come last.
void RulesSheet::addRules()
{
    m_column->addWidget(
        captionLabel(QStringLiteral("Rules, in the order they are tried"), ledger()));
    const LedgerPalette &palette = ledger();
    const ParsingConfig &config = m_model.config();
    const auto &patterns = config.patterns();
    const std::vector<RuleStatistics> statistics = m_model.ruleStatistics();
    // Fills what both kinds of row share, all of it from the rule itself. State, figures and
    // ownership are left to the caller.
    const auto contentFor = [&](const SmsPattern &rule, const QString &place) {
        RuleRow::Content content;
        content.place = place;
        const Bank *bank = config.catalog().bank(rule.bankId);
        content.bank = bank ? bank->shortName : QString::number(rule.bankId);
        content.accent = accentForBank(palette, config.catalog(), rule.bankId);
        content.title = describe(rule);
        return content;
    };
    for (std::size_t index = 0; index < patterns.size(); ++index) {
        const CompiledPattern &rule = patterns[index];
        // The place shown counts from one while the lens takes the index from zero: the first
        // pattern is "#1" and its lens gets 0.
        RuleRow::Content content = contentFor(rule.pattern, u'#' + QString::number(index + 1));
        content.mine = rule.isUserRule();
        if (content.mine)
            content.title += QStringLiteral(" · mine");
        content.state = stateOf(rule);
        content.broken = rule.isBroken();
        // Statistics are matched to patterns by position; a pattern beyond the end of the
        // statistics gets empty figures.
        content.figures = index < statistics.size() ? figuresOf(statistics[index]) : QString();
        auto *row = new RuleRow(content);
        connect(row, &RuleRow::chosen, this, [this, index, content] {
            emit lensChosen(Lens::rule(int(index), content.place + u' ' + content.title));
        });
        // The row's buttons need the position in the user's document, not `index`. If the user has
        // rule A turned off and then B turned on, B's document position is 1 wherever it stands
        // among the patterns.
        if (content.mine)
            connectMine(row, rule.userRuleIndex);
        m_column->addWidget(row);
        m_ruleRows.append(row);
    }
    // The user's turned-off rules are tried nowhere, so they have no place in the order.
    const QList<UserRule> &userRules = m_model.documents().userRules;
    for (qsizetype userIndex = 0; userIndex < userRules.size(); ++userIndex) {
        if (userRules[userIndex].enabled)
            continue;
        RuleRow::Content content = contentFor(userRules[userIndex].rule, QStringLiteral("off"));
        content.title += QStringLiteral(" · mine");
        content.state = QStringLiteral("Turned off");
        content.mine = true;
        // A disabled row doesn't emit chosen(), so no lens is connected for it.
        content.enabled = false;
        auto *row = new RuleRow(content);
        connectMine(row, userIndex);
        m_column->addWidget(row);
        m_ruleRows.append(row);
    }
}

// The index is captured by value and fits the document as it was when the row was made. Whatever
// reorders or shortens the user's rules has to be followed by a rebuild() before these buttons are
// used again.
void RulesSheet::connectMine(RuleRow *row, qsizetype userRuleIndex)
{
    connect(row, &RuleRow::editRequested, this,
            [this, userRuleIndex] { openEditor(userRuleIndex); });
    connect(row, &RuleRow::enabledToggled, this, [this, userRuleIndex] { toggle(userRuleIndex); });
    connect(row, &RuleRow::removeRequested, this, [this, userRuleIndex] { remove(userRuleIndex); });
}

void RulesSheet::openEditor(qsizetype userRuleIndex)
{
    auto *editor = new RuleEditor(m_model, userRuleIndex, this);
    editor->setAttribute(Qt::WA_DeleteOnClose);
    editor->open();
}

// Changes a copy of the list and hands the whole list back to the model. The rows are not touched
// here; they change when the model's signals bring on rebuild().
void RulesSheet::toggle(qsizetype userRuleIndex)
{
    QList<UserRule> rules = m_model.documents().userRules;
    rules[userRuleIndex].enabled = !rules[userRuleIndex].enabled;
    m_model.setUserRules(rules);
}

void RulesSheet::remove(qsizetype userRuleIndex)
{
    m_removal = Removal{userRuleIndex, m_model.documents().userRules.at(userRuleIndex)};
    m_removalBar->ask(describe(m_removal->rule.rule));
}

void RulesSheet::confirmRemoval()
{
    if (!m_removal)
        return;
    Removal removal = *std::exchange(m_removal, std::nullopt);
    QList<UserRule> rules = m_model.documents().userRules;
    // The rules may have changed since the question: the rule asked about is the one to go.
    if (rules.value(removal.index) != removal.rule)
        removal.index = rules.indexOf(removal.rule);
    if (removal.index < 0) {
        m_removalBar->dismiss();
        return;
    }
    rules.removeAt(removal.index);
    if (!changeRules(rules))
        return;
    m_removal = removal;
    m_removalBar->showRemoved(describe(removal.rule.rule));
}

void RulesSheet::undoRemoval()
{
    if (!m_removal)
        return;
    QList<UserRule> rules = m_model.documents().userRules;
    rules.insert(std::min(m_removal->index, rules.size()), m_removal->rule);
    // Kept on failure, so that Undo can be tried again.
    if (!changeRules(rules))
        return;
    m_removal.reset();
    m_removalBar->dismiss();
}

bool RulesSheet::changeRules(const QList<UserRule> &rules)
{
    // A refused change is logged by the model; the newest line says why. Undo stays on offer
    // while there is a removal to undo.
    if (m_model.setUserRules(rules))
        return true;
    m_removalBar->showFailure(m_model.logs().value(0).message, m_removal.has_value());
    return false;
}

} // namespace korvis::ui
