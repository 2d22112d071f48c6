#pragma once

#include <optional>

#include <QList>
#include <QWidget>

#include "parsing/scanned_message.h"

class QBoxLayout;
class QLabel;
class QScrollArea;
class QStackedLayout;

namespace korvis {
class AppModel;
}

namespace korvis::ui {

class BankTag;
class BarButton;
class EmptyPane;
class FieldCell;
class MessageTextView;
class Money;
class Surface;

// The detail pane of the selected message: its verdict, the amount or why there is none, the
// text with every captured field marked where the rule found it, the extracted fields, the
// rule, the sender and the time. A field cell whose value was captured is linked to its span:
// resting the pointer on the cell emphasises the span. Its widgets are made once; a message
// fills them in, and the parts that do not apply to it are hidden.
class Inspector : public QWidget
{
    Q_OBJECT

public:
    explicit Inspector(AppModel &model, QWidget *parent = nullptr);

    // Shows `message` (none: the empty pane), with a Close button when `closable`. The root
    // view calls this on every update: the same message and flag again change nothing, and
    // the same message id keeps its captures, its focused field and the reader's place.
    void setMessage(std::optional<ScannedMessage> message, bool closable);

    const std::optional<ScannedMessage> &message() const { return m_message; }
    const QList<Capture> &captures() const { return m_captures; }
    const std::optional<QString> &focusedGroup() const { return m_focusedGroup; }
    // The message's view is made with the first message shown; its text goes by the object
    // name "messageText", its "Draft a rule…" button by "draftRuleButton".

signals:
    void closeRequested();
    // Copy JSON put the message's import line on the clipboard.
    void importLineCopied();
    // "Draft a rule…": a rule for `bankId` should be written from this message's text.
    void draftRuleRequested(const QString &messageText, qint64 bankId);

private:
    void ensureCaptures(const ScannedMessage &message);
    QWidget *buildHeader();
    QWidget *buildBody();
    QWidget *buildAmount();
    QWidget *buildReason();
    QWidget *buildMessageBlock();
    QWidget *buildTransactionPart();

    // Fills every widget from the message and the palette in force.
    void fill();
    void ensureView();
    void showHeader(const ScannedMessage &message);
    void showVerdict(const ScannedMessage &message);
    void showText(const ScannedMessage &message, const QColor &accent);
    void showTransaction(const Transaction &transaction, const QColor &accent);
    void setFocusedGroup(const std::optional<QString> &group);
    void copyImportJson();

    AppModel &m_model;
    std::optional<ScannedMessage> m_message;
    bool m_closable = false;
    QList<Capture> m_captures;
    std::optional<QString> m_capturesFor;
    std::optional<QString> m_focusedGroup;

    QStackedLayout *m_pages;
    EmptyPane *m_empty;
    // The message's view and its parts, built with the first message shown.
    QWidget *m_view = nullptr;
    QWidget *m_header = nullptr;
    QBoxLayout *m_headerRow = nullptr;
    QLabel *m_verdict = nullptr;
    BankTag *m_bankTag = nullptr;
    BarButton *m_close = nullptr;
    BarButton *m_draftRule = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_amount = nullptr;
    QLabel *m_amountCaption = nullptr;
    Money *m_money = nullptr;
    Surface *m_reason = nullptr;
    QLabel *m_reasonText = nullptr;
    QLabel *m_messageCaption = nullptr;
    QLabel *m_capturedCount = nullptr;
    Surface *m_textBox = nullptr;
    MessageTextView *m_text = nullptr;
    QWidget *m_transactionPart = nullptr;
    QLabel *m_extractedCaption = nullptr;
    QList<FieldCell *> m_fieldCells; // one for each of the extracted fields, in their order
    FieldCell *m_rule = nullptr;
    FieldCell *m_sender = nullptr;
    FieldCell *m_received = nullptr;
    QWidget *m_folderRow = nullptr;
    FieldCell *m_folder = nullptr;
};

} // namespace korvis::ui
