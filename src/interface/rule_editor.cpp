#include "interface/rule_editor.h"

#include <nlohmann/json.hpp>

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTextCursor>

#include "app/app_model.h"
#include "interface/bank_accent.h"
#include "interface/draft_preview_pane.h"
#include "interface/kit/appearance.h"
#include "interface/kit/bar_button.h"
#include "interface/kit/bare_layout.h"
#include "interface/kit/choice_box.h"
#include "interface/kit/surface.h"
#include "interface/kit/text_styles.h"
#include "interface/message_text_view.h"
#include "text/standard_trim.h"

namespace korvis::ui {

namespace {

constexpr int sheetWidth = 880;
constexpr int sheetHeight = 700;
constexpr int fieldButtonsPerRow = 6;
// Below this the preview's lists would be too short to read: the sheet scrolls instead.
constexpr int shortestPreview = 220;

// The column of fields and preview inside the scroll area. A scroll area lets a column whose
// labels wrap be as tall as it likes at its width, the preview's long list included, and
// scrolls short of that; this column tells only its minimum height, so the preview shrinks
// first and the sheet scrolls only where even that does not fit.
class ScrolledColumn : public QVBoxLayout
{
public:
    using QVBoxLayout::QVBoxLayout;
    bool hasHeightForWidth() const override { return false; }
};

// The text the marks are made in: CR LF pairs as one break, as the text view holds them, so
// that a selection's positions are offsets into it. The pattern written from it matches the
// message all the same, since it reads any white space as white space.
QString markableText(const QString &body)
{
    QString text = standardTrim(body);
    // In "Paid\r\n50" the amount starts at offset 6; with the pair made one break it starts at 5,
    // where the view's cursor counts it.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

} // namespace

RuleEditor::RuleEditor(AppModel &model, const QString &messageText, qint64 bankId, QWidget *parent)
    : RuleEditor(model, new QWidget, QStringLiteral("Draft a rule"), std::nullopt, parent)
{
    m_text = markableText(messageText);
    if (QWidget *group = buildMessageGroup())
        static_cast<QVBoxLayout *>(m_content->layout())->insertWidget(0, group);
    SmsPattern rule;
    rule.bankId = bankId;
    rule.type = draftType(m_text);
    fill(rule, false);
}

RuleEditor::RuleEditor(AppModel &model, qsizetype userRuleIndex, QWidget *parent)
    : RuleEditor(model, new QWidget, QStringLiteral("Edit my rule"), userRuleIndex, parent)
{
    // The index has to be valid in the model's present list, as at() doesn't allow one outside it.
    // No message view is made for an edited rule, so the functions for marks return early.
    const UserRule &rule = model.documents().userRules.at(userRuleIndex);
    fill(rule.rule, rule.beforeBankRules);
}

RuleEditor::RuleEditor(AppModel &model, QWidget *sheetContent, const QString &title,
                       std::optional<qsizetype> editing, QWidget *parent)
    : SheetDialog(title, sheetContent, sheetWidth, sheetHeight, parent)
    , m_model(model)
    , m_content(new QWidget)
    , m_editing(editing)
    , m_runner(this)
{
    // The fields and the preview scroll; the actions stay in sight below them.
    auto *sheetColumn = bare(new QVBoxLayout(sheetContent));
    auto *scroll = new QScrollArea;
    sheetColumn->addWidget(scroll, 1);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The frame's rounded corners show through.
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(m_content);

    auto *column = new ScrolledColumn(m_content);
    column->setContentsMargins(16, 12, 16, 4);
    column->setSpacing(12);
    column->addWidget(buildRuleGroup());
    column->addWidget(captionLabel(QStringLiteral("What it would change"), ledger()));
    m_preview = new DraftPreviewPane;
    m_preview->setObjectName(QStringLiteral("preview"));
    m_preview->setMinimumHeight(shortestPreview);
    column->addWidget(m_preview, 1);

    auto *actions = new QHBoxLayout;
    actions->setContentsMargins(16, 8, 16, 12);
    actions->setSpacing(8);
    auto *copy = new BarButton(QStringLiteral("Copy as JSON"), {.icon = Icon::copy});
    connect(copy, &BarButton::clicked, this,
            [this] { QApplication::clipboard()->setText(ruleJson()); });
    actions->addWidget(copy);
    actions->addStretch();
    m_keep =
        new BarButton(editing ? QStringLiteral("Save my rule") : QStringLiteral("Add to my rules"),
                      {.primary = true});
    m_keep->setObjectName(QStringLiteral("keepButton"));
    connect(m_keep, &BarButton::clicked, this, &RuleEditor::keep);
    actions->addWidget(m_keep);
    sheetColumn->addLayout(actions);

    const auto followActivity = [this] { m_keep->setEnabled(!isBusy(m_model.activity())); };
    connect(&model, &AppModel::activityChanged, this, followActivity);
    followActivity();
    connect(&m_runner, &DraftPreviewRunner::finished, this, &RuleEditor::previewReady);
    connect(&Appearance::instance(), &Appearance::changed, this, &RuleEditor::restyle);
}

QWidget *RuleEditor::buildMessageGroup()
{
    if (m_text.isEmpty())
        return nullptr;
    auto *group = new QWidget;
    auto *column = bare(new QVBoxLayout(group));
    column->setSpacing(6);
    column->addWidget(
        captionLabel(QStringLiteral("Message · select a part, then mark it"), ledger()));
    m_message = new MessageTextView(m_text, {}, QColor());
    m_message->setObjectName(QStringLiteral("messageText"));
    m_message->setMinimumHeight(64);
    m_message->setMaximumHeight(120);
    column->addWidget(m_message);
    // Buttons in rows of their own widths, as words in a line.
    QHBoxLayout *buttons = nullptr;
    const auto place = [&](BarButton *button) {
        if (!buttons || buttons->count() > fieldButtonsPerRow) {
            if (buttons)
                buttons->addStretch();
            buttons = bare(new QHBoxLayout);
            buttons->setSpacing(6);
            column->addLayout(buttons);
        }
        buttons->addWidget(button);
    };
    for (const DraftField field : allDraftFields()) {
        auto *button = new BarButton(labelOf(field));
        connect(button, &BarButton::clicked, this, [this, field] { markSelection(field); });
        place(button);
    }
    auto *clear = new BarButton(QStringLiteral("Clear marks"));
    connect(clear, &BarButton::clicked, this, &RuleEditor::clearMarks);
    place(clear);
    buttons->addStretch();
    return group;
}

QWidget *RuleEditor::buildRuleGroup()
{
    auto *group = new QWidget;
    auto *grid = bare(new QGridLayout(group));
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    m_bank = new ChoiceBox;
    for (const Bank &bank : m_model.config().catalog().banks())
        m_bank->addItem(bank.shortName, bank.id);
    m_type = new ChoiceBox;
    m_type->addItems({QStringLiteral("DEBIT"), QStringLiteral("CREDIT")});
    m_type->setEditable(true);
    m_placement = new ChoiceBox;
    m_placement->addItem(QStringLiteral("After the bank’s rules"), false);
    m_placement->addItem(QStringLiteral("Before the bank’s rules"), true);
    m_description = new QLineEdit;
    m_description->setPlaceholderText(QStringLiteral("What the rule reads, e.g. “Transfer out”"));
    m_descriptionNote = styledLabel(QString(), {});
    m_descriptionNote->setWordWrap(true);
    m_descriptionNote->hide();
    m_pattern = new QPlainTextEdit;
    m_pattern->setTabChangesFocus(true);
    m_pattern->setFixedHeight(72);
    m_error = styledLabel(QString(), {});
    m_error->setWordWrap(true);
    const std::pair<QWidget *, const char *> named[] = {
        {m_bank, "bankBox"},
        {m_type, "typeBox"},
        {m_placement, "placementBox"},
        {m_description, "descriptionEdit"},
        {m_descriptionNote, "descriptionNote"},
        {m_pattern, "patternEdit"},
        {m_error, "errorLabel"},
    };
    for (const auto &[widget, name] : named)
        widget->setObjectName(QString::fromLatin1(name));

    grid->addWidget(captionLabel(QStringLiteral("Bank"), ledger()), 0, 0);
    grid->addWidget(m_bank, 0, 1);
    grid->addWidget(captionLabel(QStringLiteral("Type"), ledger()), 0, 2);
    grid->addWidget(m_type, 0, 3);
    grid->addWidget(captionLabel(QStringLiteral("Place"), ledger()), 0, 4);
    grid->addWidget(m_placement, 0, 5);
    grid->addWidget(captionLabel(QStringLiteral("Description"), ledger()), 1, 0);
    grid->addWidget(m_description, 1, 1, 1, 5);
    grid->addWidget(m_descriptionNote, 2, 1, 1, 5);
    grid->addWidget(captionLabel(QStringLiteral("Pattern"), ledger()), 3, 0, Qt::AlignTop);
    grid->addWidget(m_pattern, 3, 1, 1, 5);
    grid->addWidget(m_error, 4, 1, 1, 5);
    grid->setColumnStretch(5, 1);

    connect(m_description, &QLineEdit::textChanged, this, [this] { showDescriptionNote({}); });
    connect(m_pattern, &QPlainTextEdit::textChanged, this, [this] {
        m_patternRefusal.clear();
        requestPreview();
    });
    connect(m_bank, &QComboBox::currentIndexChanged, this, [this] {
        showMarks();
        requestPreview();
    });
    connect(m_type, &QComboBox::currentTextChanged, this, &RuleEditor::requestPreview);
    connect(m_placement, &QComboBox::currentIndexChanged, this, &RuleEditor::requestPreview);
    return group;
}

void RuleEditor::fill(const SmsPattern &rule, bool beforeBankRules)
{
    // Silences the four widgets whose changes ask for a preview, so that filling them leads to the
    // single request at the end instead of one for each. The description needs no blocker, as
    // nothing here listens to it.
    const QSignalBlocker bank(m_bank), type(m_type), placement(m_placement), pattern(m_pattern);
    // A bank the catalog doesn't have is found at -1, which selects the first bank instead.
    m_bank->setCurrentIndex(std::max(0, m_bank->findData(rule.bankId)));
    m_type->setCurrentText(rule.type);
    m_placement->setCurrentIndex(beforeBankRules ? 1 : 0);
    m_description->setText(rule.description);
    m_pattern->setPlainText(rule.regex);
    restyle();
    requestPreview();
}

void RuleEditor::markSelection(DraftField field)
{
    if (!m_message)
        return;
    const QTextCursor cursor = m_message->textCursor();
    if (!cursor.hasSelection())
        return;
    // The cursor gives the start before the end whichever way the text was selected, as offsets
    // into m_text.
    m_spans.append({cursor.selectionStart(), cursor.selectionEnd(), field});
    // The pattern is written anew from all the spans so far, so a mark replaces whatever was typed
    // into the field by hand. The change of text asks for the preview.
    m_pattern->setPlainText(draftPattern(m_text, m_spans));
    showMarks();
}

void RuleEditor::clearMarks()
{
    m_spans.clear();
    // Emptying the field also asks for a new preview, through its textChanged signal.
    m_pattern->clear();
    showMarks();
}

void RuleEditor::showMarks()
{
    if (!m_message)
        return;
    QList<Capture> marks;
    for (const DraftSpan &span : std::as_const(m_spans))
        marks.append({groupNameOf(span.field), span.start, span.end});
    std::sort(marks.begin(), marks.end(),
              [](const Capture &left, const Capture &right) { return left.start < right.start; });
    // Keeps only marks that don't overlap the last one kept. Of 4 to 10, 8 to 12 and 10 to 15, the
    // second is left out, as 8 is before 10, and the third stays, since an end is exclusive. This
    // concerns the display alone: m_spans still holds every mark for the pattern.
    QList<Capture> placed;
    for (const Capture &mark : std::as_const(marks)) {
        if (placed.isEmpty() || mark.start >= placed.last().end)
            placed.append(mark);
    }
    m_message->setContent(m_text, placed,
                          accentForBank(ledger(), m_model.config().catalog(), draft().rule.bankId));
}

DraftRule RuleEditor::draft() const
{
    DraftRule draft;
    draft.rule.bankId = m_bank->currentData().toLongLong();
    draft.rule.type = m_type->currentText().trimmed();
    draft.rule.description = m_description->text().trimmed();
    // Not trimmed, unlike the type and the description, because white space at either end can be
    // part of a pattern.
    draft.rule.regex = m_pattern->toPlainText();
    draft.beforeBankRules = m_placement->currentData().toBool();
    return draft;
}

QString RuleEditor::ruleJson() const
{
    // Holds the rule alone, indented by two spaces; its place before or after the bank's rules is
    // not part of it.
    return QString::fromStdString(draft().rule.toJson().dump(2));
}

bool RuleEditor::keep()
{
    const DraftRule rule = draft();
    if (const std::optional<DraftRefusal> refusal = refuseDraft(rule, m_text)) {
        refuse(*refusal);
        return false;
    }
    QList<UserRule> rules = m_model.documents().userRules;
    if (m_editing && *m_editing < rules.size()) {
        rules[*m_editing].rule = rule.rule;
        rules[*m_editing].beforeBankRules = rule.beforeBankRules;
    } else {
        rules.append({rule.rule, true, rule.beforeBankRules});
    }
    if (!m_model.setUserRules(rules)) {
        // The model logged why; the newest line says it.
        m_error->setText(m_model.logs().value(0).message);
        return false;
    }
    accept();
    return true;
}

void RuleEditor::refuse(const DraftRefusal &refusal)
{
    if (refusal.field == DraftRefusal::Field::description) {
        showDescriptionNote(refusal.reason);
        m_description->setFocus(Qt::OtherFocusReason);
        return;
    }
    m_patternRefusal = refusal.reason;
    m_error->setText(refusal.reason);
    m_pattern->setFocus(Qt::OtherFocusReason);
}

void RuleEditor::showDescriptionNote(const QString &note)
{
    m_descriptionNote->setText(note);
    // Without a note it takes no room, so the fields sit together as they were.
    m_descriptionNote->setVisible(!note.isEmpty());
}

void RuleEditor::requestPreview()
{
    m_preview->setRunning(true);
    m_runner.request(m_model.config().catalog(), draft(), m_model.messages());
}

void RuleEditor::previewReady(const DraftPreview &preview)
{
    // A refusal stands until the pattern changes; the runner drops the results of earlier
    // patterns, so this one is of the pattern refused.
    m_error->setText(preview.error.isEmpty()
                         ? m_patternRefusal
                         : patternErrorText(preview.error, preview.errorOffset));
    m_preview->show(m_model.config().catalog(), draft(), preview, m_model.messages());
}

void RuleEditor::restyle()
{
    const LedgerPalette &palette = ledger();
    fillBackground(m_content, palette.canvas);
    const TextStyle mono = monoStyle(palette.ink, 12);
    m_pattern->setFont(mono.font);
    for (QLabel *note : {m_error, m_descriptionNote})
        applyStyle(note, {uiFont(12), palette.negative});
    showMarks();
}

} // namespace korvis::ui
