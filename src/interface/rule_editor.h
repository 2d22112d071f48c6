#pragma once

#include <optional>

#include <QList>

#include "app/draft_preview_runner.h"
#include "interface/kit/sheet_dialog.h"
#include "parsing/draft_refusal.h"
#include "parsing/rule_draft.h"
#include "parsing/user_rules.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace korvis {
class AppModel;
}

namespace korvis::ui {

class BarButton;
class ChoiceBox;
class DraftPreviewPane;
class MessageTextView;

// The rule editor: a message to mark fields in, the pattern written from the marks and editable
// as text, where the rule goes, and a live preview of what it would change in the current load.
// It keeps the rule among the user's own rules, or copies it as a sms_patterns.json element.
// A new rule's type starts as the message's wording suggests. Its content scrolls where the
// window leaves the sheet too little height.
class RuleEditor : public SheetDialog
{
    Q_OBJECT

public:
    // A new rule for `bankId`, drafted from `messageText` (which may be empty).
    RuleEditor(AppModel &model, const QString &messageText, qint64 bankId,
               QWidget *parent = nullptr);
    // The user's rule at `userRuleIndex` of the model's documents, to change.
    RuleEditor(AppModel &model, qsizetype userRuleIndex, QWidget *parent = nullptr);

    // Marks the selected text of the message as `field` and writes the pattern anew.
    void markSelection(DraftField field);
    void clearMarks();
    // The rule as the editor holds it now.
    DraftRule draft() const;
    // The rule as a sms_patterns.json element, as "Copy as JSON" puts it on the clipboard.
    QString ruleJson() const;
    // Adds the rule to the user's rules (or replaces the one being edited); closes the editor
    // when the model took it. A rule without a description or a pattern that can match its
    // message is refused: the reason shows beside the field to change, which takes the focus,
    // until that field is changed.
    bool keep();

    // The editor's fields go by object name: "messageText" (none without a message),
    // "bankBox", "typeBox", "placementBox", "descriptionEdit", "descriptionNote" (why the
    // description was refused), "patternEdit", "errorLabel" (why the pattern does not compile
    // or was refused), "preview" and "keepButton"; its preview runs on its one
    // DraftPreviewRunner child.

private:
    RuleEditor(AppModel &model, QWidget *sheetContent, const QString &title,
               std::optional<qsizetype> editing, QWidget *parent);
    QWidget *buildMessageGroup();
    QWidget *buildRuleGroup();
    void fill(const SmsPattern &rule, bool beforeBankRules);
    void showMarks();
    void requestPreview();
    void previewReady(const DraftPreview &preview);
    void refuse(const DraftRefusal &refusal);
    void showDescriptionNote(const QString &note);
    void restyle();

    AppModel &m_model;
    QWidget *m_content;
    std::optional<qsizetype> m_editing; // the user rule being changed
    QString m_text;                     // the message the marks are made in
    QList<DraftSpan> m_spans;
    MessageTextView *m_message = nullptr;
    ChoiceBox *m_bank = nullptr;
    ChoiceBox *m_type = nullptr;
    ChoiceBox *m_placement = nullptr;
    QLineEdit *m_description = nullptr;
    QLabel *m_descriptionNote = nullptr;
    QPlainTextEdit *m_pattern = nullptr;
    QLabel *m_error = nullptr;
    QString m_patternRefusal; // shown under the pattern while it compiles, until it changes
    DraftPreviewPane *m_preview = nullptr;
    BarButton *m_keep = nullptr;
    DraftPreviewRunner m_runner;
};

} // namespace korvis::ui
