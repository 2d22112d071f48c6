#pragma once

#include <optional>

#include <QList>
#include <QWidget>

#include "app/filters.h"
#include "interface/kit/sheet_dialog.h"
#include "parsing/user_rules.h"

class QLabel;
class QVBoxLayout;

namespace korvis {
class AppModel;
}

namespace korvis::ui {

class BarButton;
class RuleRemovalBar;
class Surface;

// One rule in the rules sheet: its place and bank, what it reads, whether it compiles and on
// which engine, and how it did in the current load. A user's rule can be edited, turned off
// and removed from its row; a click elsewhere on the row chooses it.
class RuleRow : public QWidget
{
    Q_OBJECT

public:
    struct Content
    {
        QString place; // "#12", or "off" for a turned-off rule of the user
        QString bank;  // short name
        QColor accent; // the bank's
        QString title; // description, marked "· mine" for the user's
        QString state; // "Compiled", "Broken — …", "JavaScript-exact matcher — …"
        bool broken = false;
        QString figures; // "12 parsed of 40 tried"
        bool mine = false;
        bool enabled = true;
    };

    explicit RuleRow(const Content &content, QWidget *parent = nullptr);

    const Content &content() const { return m_content; }

signals:
    void chosen();
    void editRequested();
    void enabledToggled();
    void removeRequested();

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    Content m_content;
};

// The rules sheet: the banks whose messages no rule parses, the most first, then every rule in
// the order it is tried, the user's own among them. It follows the model: a load or a change
// of the user's rules shows at once. Removing a rule of the user's asks first, on the bar
// above the rules ("removalBar"), and can be undone there for a while, until the sheet closes.
class RulesSheet : public SheetDialog
{
    Q_OBJECT

public:
    explicit RulesSheet(AppModel &model, QWidget *parent = nullptr);

    const QList<RuleRow *> &ruleRows() const { return m_ruleRows; }
    // "CBE 12" per bank with unmatched messages, top to bottom.
    QStringList unmatchedLines() const;
    QString summary() const;

signals:
    // The ledger should show the messages this lens admits.
    void lensChosen(const korvis::Lens &lens);
    // The ledger should show the unmatched messages of this bank.
    void unmatchedBankChosen(qint64 bankId);

private:
    RulesSheet(AppModel &model, QWidget *content, QWidget *parent);
    void rebuild();
    void addUnmatched();
    void addRules();
    // Wires the edit, turn off and remove buttons of the row of the user's rule at
    // `userRuleIndex`.
    void connectMine(RuleRow *row, qsizetype userRuleIndex);
    void openEditor(qsizetype userRuleIndex);
    void toggle(qsizetype userRuleIndex);
    void remove(qsizetype userRuleIndex);
    void confirmRemoval();
    void undoRemoval();
    // Changes the user's rules, or shows on the bar why they could not be changed.
    bool changeRules(const QList<UserRule> &rules);

    // The rule asked about, and once removed the place it had among the user's rules.
    struct Removal
    {
        qsizetype index;
        UserRule rule;
    };

    AppModel &m_model;
    QWidget *m_content;
    QLabel *m_summary;
    Surface *m_rows;
    QVBoxLayout *m_column;
    RuleRemovalBar *m_removalBar;
    std::optional<Removal> m_removal;
    QList<RuleRow *> m_ruleRows;
    QStringList m_unmatchedLines;
};

} // namespace korvis::ui
