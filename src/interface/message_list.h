#pragma once

#include <optional>

#include <QList>
#include <QString>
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
    // for every keystroke of the search: nothing is built per row.
    void setRows(QList<qsizetype> rows, std::optional<QString> selectedId, bool showBank);
    // Only the selection moved, from the message at `previous` to the one at `position` of
    // the model's list (none: no message): the rows stay, and only those two are drawn again.
    void moveSelection(std::optional<QString> selectedId, std::optional<qsizetype> previous,
                       std::optional<qsizetype> position);
    // The model or the palette changed: everything is read and drawn afresh.
    void refresh();

    // The root view scrolls it, in pixels, to reveal rows.
    QListView *listView() const { return m_view; }
    const LedgerColumns &columns() const { return m_columns; }
    EmptyState *emptyState() const { return m_emptyState; }
    EmptyPane *nothingMatches() const { return m_nothingMatches; }

signals:
    // A click anywhere in a row; it neither toggles the selection nor scrolls.
    void rowSelected(const QString &messageId);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showPage();
    void placeColumns();
    void buildNothingMatches();

    AppModel &m_model;
    bool m_showBank = true;
    LedgerColumns m_columns;
    QStackedLayout *m_pages;
    EmptyState *m_emptyState;
    EmptyPane *m_nothingMatches = nullptr;
    QWidget *m_ledger;
    LedgerHeader *m_header;
    QListView *m_view;
    LedgerModel *m_rows;
    LedgerDelegate *m_delegate;
};

} // namespace korvis::ui
