#pragma once

#include <optional>

#include <QWidget>

#include "app/app_model.h"
#include "app/ledger_scope.h"
#include "interface/shelf.h"

class QHBoxLayout;

namespace korvis::ui {

class Inspector;
class NativeDialogs;
class InspectorHost;
class MessageList;
class OverviewSidebar;
class StatusBar;
class Toolbar;

// The whole content of the window: toolbar, the panes arranged by shelf, and the status bar.
// It owns the browsing state (lens, bank choice, search, selection, export filter), none of
// which outlives the window, and works out what the panes show from it and the model at every
// change of either.
class RootView : public QWidget
{
    Q_OBJECT

public:
    // `dialogs` must outlive the view.
    RootView(AppModel &model, NativeDialogs &dialogs, QWidget *parent = nullptr);

    AppModel &model() const { return m_model; }
    Shelf shelf() const { return m_shelf; }
    const LedgerState &state() const { return m_state; }
    const LedgerScope &scope() const { return m_scope; }
    bool searchOpen() const { return m_searchOpen; }

    // Each change rebuilds what depends on it.
    void setLens(const Lens &lens);
    void setNarrowBankId(std::optional<qint64> bankId);
    void setQuery(const QString &query);
    void setFilter(const ExportFilter &filter);
    void select(const std::optional<QString> &messageId);
    void setSearchOpen(bool open);

    // Moves the selection by `delta` over the visible rows and brings the new row into view.
    void step(int delta);
    // Scrolls the ledger just enough to show row `index` of the visible rows whole.
    void revealRow(qsizetype index);

    Toolbar *toolbar() const { return m_toolbar; }
    OverviewSidebar *sidebar() const { return m_sidebar; }
    MessageList *messageList() const { return m_list; }
    Inspector *inspector() const { return m_inspector; }
    // The inspector's frame: beside the ledger, or floating over the panes on the tight shelf.
    QWidget *inspectorFrame() const;
    StatusBar *statusBar() const { return m_status; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // What moved: the selection alone leaves every derived set but the selected row as it is.
    enum class Change { selection, state, lens, model, appearance };

    void bindShortcuts();
    void rebuild(Change change);
    void arrange();
    void placeFloatingInspector();
    void onEscape();

    AppModel &m_model;
    LedgerState m_state;
    LedgerScope m_scope;
    bool m_searchOpen = false;
    Shelf m_shelf = Shelf::wide;

    Toolbar *m_toolbar;
    QWidget *m_panes;
    QHBoxLayout *m_panesLayout;
    OverviewSidebar *m_sidebar;
    QWidget *m_sidebarDivider;
    MessageList *m_list;
    QWidget *m_inspectorDivider;
    InspectorHost *m_inspectorHost;
    Inspector *m_inspector;
    StatusBar *m_status;
};

} // namespace korvis::ui
