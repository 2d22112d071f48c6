#pragma once

#include <optional>

#include <QList>
#include <QWidget>

#include "parsing/transaction.h"

class QVBoxLayout;

namespace korvis {
class AppModel;
}

namespace korvis::ui {

struct LedgerPalette;
class FieldCell;
class MessageTextView;

// The detail pane of the selected message: its verdict, the amount or why there is none, the
// text with every captured field marked where the rule found it, the extracted fields, the
// rule, the sender and the time. A field cell whose value was captured is linked to its span:
// resting the pointer on the cell emphasises the span.
class Inspector : public QWidget
{
    Q_OBJECT

public:
    explicit Inspector(AppModel &model, QWidget *parent = nullptr);

    // Shows `message` (none: the empty pane), with a Close button when `closable`. The root
    // view calls this on every rebuild: the same message and flag again change nothing, and
    // the same message id keeps its captures and focused field.
    void setMessage(std::optional<ScannedMessage> message, bool closable);
    // The palette or the model changed: builds the view anew for the same message.
    void refresh();

    const std::optional<ScannedMessage> &message() const { return m_message; }
    bool isClosable() const { return m_closable; }
    const QList<Capture> &captures() const { return m_captures; }
    const std::optional<QString> &focusedGroup() const { return m_focusedGroup; }
    // The message text of the current view; null without a message.
    MessageTextView *messageText() const { return m_text; }

signals:
    void closeRequested();

private:
    void ensureCaptures(const ScannedMessage &message);
    void rebuild();
    QWidget *messageView(const ScannedMessage &message, const LedgerPalette &palette);
    QWidget *header(const ScannedMessage &message, const LedgerPalette &palette);
    QWidget *amount(const Transaction &transaction, const LedgerPalette &palette);
    QWidget *reason(const ScannedMessage &message, const LedgerPalette &palette);
    QWidget *rawMessage(const ScannedMessage &message, const QColor &accent,
                        const LedgerPalette &palette);
    QWidget *fields(const Transaction &transaction, const QColor &accent,
                    const LedgerPalette &palette);
    FieldCell *cell(const QString &label, const std::optional<QString> &value, const QString &group,
                    bool mono, const QColor &accent);
    void setFocusedGroup(const std::optional<QString> &group);
    void copyImportJson();

    AppModel &m_model;
    std::optional<ScannedMessage> m_message;
    bool m_closable = false;
    QList<Capture> m_captures;
    std::optional<QString> m_capturesFor;
    std::optional<QString> m_focusedGroup;
    QVBoxLayout *m_layout;
    QWidget *m_content = nullptr;
    MessageTextView *m_text = nullptr;
};

} // namespace korvis::ui
