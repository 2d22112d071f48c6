#pragma once

#include <QList>
#include <QWidget>

#include "app/filters.h"
#include "interface/kit/sheet_dialog.h"

class QLabel;
class QVBoxLayout;

namespace korvis {
class AppModel;
}

namespace korvis::ui {

class BarButton;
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
// of the user's rules shows at once.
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

    AppModel &m_model;
    QWidget *m_content;
    QLabel *m_summary;
    Surface *m_rows;
    QVBoxLayout *m_column;
    QList<RuleRow *> m_ruleRows;
    QStringList m_unmatchedLines;
};

} // namespace korvis::ui
