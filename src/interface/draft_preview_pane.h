#pragma once

#include <QList>
#include <QWidget>

#include "parsing/draft_preview.h"
#include "parsing/scanned_message.h"

class QLabel;
class QListWidget;

namespace korvis::ui {

class BarButton;
class MessageTextView;

// What a draft would change, as the rule editor shows it: the counts, the example messages of
// one group at a time, and the chosen example with the draft's captures marked and the
// transaction the draft takes from it.
class DraftPreviewPane : public QWidget
{
    Q_OBJECT

public:
    enum class Group { newlyParsed, takenOver, leftToEarlier };
    // Examples listed per group; the counts are always whole.
    static constexpr qsizetype examplesShown = 100;

    explicit DraftPreviewPane(QWidget *parent = nullptr);

    // Shows `preview` of `draft` over `messages` (the list the preview was run over).
    void show(const BankCatalog &catalog, const DraftRule &draft, const DraftPreview &preview,
              const QList<ScannedMessage> &messages);
    // A run is on its way: the figures shown are those of an earlier draft.
    void setRunning(bool running);

    void chooseGroup(Group group);
    void chooseExample(int row);

    QString countsText() const;
    QString transactionText() const;

private:
    const std::vector<qsizetype> &members(Group group) const;
    void restyle();

    QLabel *m_counts;
    QList<BarButton *> m_groupButtons;
    QListWidget *m_examples;
    MessageTextView *m_exampleText;
    QLabel *m_transaction;
    Group m_group = Group::newlyParsed;
    bool m_running = false;
    // What show() was given, for choosing groups and examples afterwards.
    DraftPreview m_preview;
    QList<ScannedMessage> m_messages;
    QColor m_accent;
};

// The transaction a rule takes from a message, on one line: "Credit 250.00 · reference FT1".
QString transactionLine(const Transaction &transaction);

} // namespace korvis::ui
