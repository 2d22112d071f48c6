#pragma once

#include <optional>

#include <QAbstractItemView>
#include <QList>
#include <QString>
#include <QTimer>
#include <QWidget>

#include "interface/ledger_columns.h"

class QListView;
class QStackedLayout;

namespace korvis {
class AppModel;
}

namespace korvis::ui {

class EmptyPane;
class EmptyState;
class LedgerDelegate;
class LedgerHeader;
class LedgerModel;

// The ledger: a header over one painted row per message, with as many columns as its width
// allows. In its place, the empty state while nothing is loaded, and a short explanation when
// everything loaded is filtered out.
class MessageList : public QWidget
{
    Q_OBJECT

public:
    explicit MessageList(AppModel &model, QWidget *parent = nullptr);

    // `rows` are positions in the model's messages, in the order to list them. Cheap enough
    // for every keystroke of the search: nothing is built per row. A long list read from its
    // top takes its first rows at once and the rest on a later turn of the event loop.
    void setRows(QList<qsizetype> rows, std::optional<QString> selectedId, bool showBank);
    // Only the selection moved, from the message at `previous` to the one at `position` of
    // the model's list (none: no message): the rows stay, and only those two are drawn again.
    void moveSelection(std::optional<QString> selectedId, std::optional<qsizetype> previous,
                       std::optional<qsizetype> position);
    // Scrolls just enough to show row `row` of the visible rows whole.
    void reveal(int row);
    // How many whole rows the list shows at once, one at least: what PageDown moves by.
    int rowsPerPage() const;
    // Scrolls to the first row, or centres the row of the message at `selectedPosition` of the
    // model's list when it is shown.
    void showFromStart(std::optional<qsizetype> selectedPosition);
    // What the "Nothing matches" pane says to undo, for the narrowing in force.
    void setNothingMatchesText(const QString &text);

    const LedgerColumns &columns() const { return m_columns; }
    EmptyState *emptyState() const { return m_emptyState; }

signals:
    // A click anywhere in a row; it neither toggles the selection nor scrolls.
    void rowSelected(const QString &messageId);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showPage();
    void showRows(QList<qsizetype> rows);
    // The whole list, when only its first rows are set yet.
    void setRemainingRows();
    // Scrolls to `row` of the whole list as `hint` asks.
    void scrollToRow(int row, QAbstractItemView::ScrollHint hint);
    void placeColumns();
    // Colours and fonts from the palette in force.
    void restyle();

    AppModel &m_model;
    bool m_showBank = true;
    LedgerColumns m_columns;
    QStackedLayout *m_pages;
    EmptyState *m_emptyState;
    EmptyPane *m_nothingMatches;
    QWidget *m_ledger;
    LedgerHeader *m_header;
    QListView *m_view;
    LedgerModel *m_rows;
    LedgerDelegate *m_delegate;
    // The whole list while only its first rows are set, until m_setRemainingRows sets it.
    std::optional<QList<qsizetype>> m_remainingRows;
    QTimer m_setRemainingRows;
};

} // namespace korvis::ui
