#pragma once

#include <QPointer>
#include <QWidget>

#include "app/app_model.h"
#include "app/ledger_scope.h"
#include "interface/filter_panel.h"
#include "interface/shelf.h"
#include "interface/window_actions.h"

class QHBoxLayout;
class QLabel;
class QMenu;

namespace korvis::ui {

class BarButton;
class FilterChip;
class NativeDialogs;
class PopupPanel;
class SearchBox;

// What the toolbar shows of the browsing state; the root view hands it over at every change.
struct ToolbarContext
{
    Shelf shelf = Shelf::wide;
    LedgerState state;
    LedgerScope scope;
    bool searchOpen = false;
    // What the Read button reads: the source in force, or the one a reload goes back to.
    QString sourceName = QStringLiteral("chat.db");
    // The source is the sample database, which the title block says.
    bool sample = false;
};

// The bar at the top of the window. It shows the context the root view hands it and the
// model's activity. Its commands are the window's actions, which its buttons and its More menu
// trigger; every change of the browsing state that it asks for is a signal for the root view.
class Toolbar : public QWidget
{
    Q_OBJECT

public:
    // `dialogs` and `actions` must outlive the toolbar.
    Toolbar(AppModel &model, NativeDialogs &dialogs, const WindowActions &actions,
            QWidget *parent = nullptr);

    void setContext(ToolbarContext context);

    // Gives the search box the keyboard, when it shows.
    void focusSearch(Qt::FocusReason reason);

signals:
    // The search text as typed, or emptied by the clear button.
    void queryEdited(const QString &query);
    // A bank of the bank menu; none for "All banks".
    void bankChosen(std::optional<qint64> bankId);
    void filterChanged(const korvis::ExportFilter &filter);
    // The search button of the tight shelf, which opens the search box.
    void searchRequested();
    // The × of the chip that names what narrows beyond the sidebar.
    void lensChipRemoved();

private:
    // Which controls the row holds; it is laid out anew only when this changes.
    struct Arrangement
    {
        Shelf shelf;
        bool searchBoxShown;
        bool chipShown;
        bool bankMenuShown;

        bool operator==(const Arrangement &) const = default;
    };

    // The parts' object names: how tests and tools reach them without an accessor each.
    void nameParts();
    void buildSearchBox();
    // Texts, states and visibility from the context and the model.
    void refresh();
    // Fonts, colours and the search box's style sheet, from the palette in force.
    void restyle();
    // The bank button, which a rule lens keeps in sight, disabled, with the rule's bank.
    void refreshBankButton(bool tight);
    void arrange(Arrangement arrangement);
    void fillBankMenu();
    void toggleBankMenu();
    void toggleFilterMenu();
    void toggleMoreMenu();

    AppModel &m_model;
    NativeDialogs &m_dialogs;
    const WindowActions &m_actions;
    ToolbarContext m_context;
    std::optional<Arrangement> m_arrangement;
    QHBoxLayout *m_row;
    BarButton *m_read;
    QWidget *m_titleBlock;
    QLabel *m_title;
    QLabel *m_subtitle;
    FilterChip *m_chip;
    SearchBox *m_searchBox;
    QAction *m_clearSearch;
    BarButton *m_searchButton;
    BarButton *m_bankButton;
    BarButton *m_filterButton;
    BarButton *m_exportButton;
    BarButton *m_sendButton;
    BarButton *m_moreButton;
    QMenu *m_bankMenu;
    QMenu *m_moreMenu;
    QAction *m_openBackupEntry = nullptr;
    QAction *m_openDatabaseFileEntry = nullptr;
    PopupPanel *m_filterPopup;
    QPointer<FilterPanel> m_filterPanel;
};

} // namespace korvis::ui
