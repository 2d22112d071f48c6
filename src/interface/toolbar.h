#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include "app/app_model.h"
#include "app/backup_list.h"
#include "app/ledger_scope.h"
#include "interface/filter_panel.h"
#include "interface/shelf.h"

class QHBoxLayout;
class QLabel;
class QMenu;

namespace korvis::ui {

class BarButton;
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
    // Whether the source in force, or the one a reload goes back to, is a phone backup.
    bool readsBackup = false;
    // Where the backup sheet looks by itself.
    QStringList backupRoots;
};

// The bar at the top of the window. It shows the context the root view hands it and the
// model's activity; its controls run the model's operations, and every change of the browsing
// state that they ask for is a signal for the root view to act on.
class Toolbar : public QWidget
{
    Q_OBJECT

public:
    Toolbar(AppModel &model, NativeDialogs &dialogs, QWidget *parent = nullptr);

    void setContext(ToolbarContext context);
    const ToolbarContext &context() const { return m_context; }

    // Exports the export scope, asking for a folder first when none is stored or the stored
    // one is gone. A cancelled choice ends it quietly.
    void exportNow();
    // Opens the send sheet with the export scope.
    void sendToPhone();
    // Gives the search box the keyboard, when it shows.
    void focusSearch(Qt::FocusReason reason);
    void openSettings();
    void openActivityLog();
    // Opens the rules sheet: how every rule did in the current load.
    void openRules();
    // Opens the rule editor on a new rule for `bankId`, drafted from `messageText`.
    void draftRule(const QString &messageText, qint64 bankId);
    // Opens the backup sheet on the standard folders and `folder`, with `device` selected.
    void openBackup(const std::optional<QString> &folder = std::nullopt,
                    const QString &device = QString());

    // (Bank, count) over the lens scope, by count, ties in catalog order.
    QList<std::pair<const Bank *, qsizetype>> scopeBanks() const;
    // Every distinct sender of the loaded messages, by character codes.
    QStringList senders() const;

    BarButton *readButton() const { return m_read; }
    BarButton *searchButton() const { return m_searchButton; }
    SearchBox *searchBox() const { return m_searchBox; }
    BarButton *bankButton() const { return m_bankButton; }
    BarButton *filterButton() const { return m_filterButton; }
    BarButton *exportButton() const { return m_exportButton; }
    BarButton *sendButton() const { return m_sendButton; }
    BarButton *moreButton() const { return m_moreButton; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *subtitleLabel() const { return m_subtitle; }
    QMenu *bankMenu() const { return m_bankMenu; }
    QMenu *moreMenu() const { return m_moreMenu; }
    QWidget *filterPopup() const;
    FilterPanel *filterPanel() const { return m_filterPanel; }
    // The sheet opened last, while it is open.
    QWidget *openSheet() const { return m_openSheet; }

signals:
    // The search text as typed, or emptied by the clear button.
    void queryEdited(const QString &query);
    // A bank of the bank menu; none for "All banks".
    void bankChosen(std::optional<qint64> bankId);
    void filterChanged(const korvis::ExportFilter &filter);
    // The search button of the tight shelf, which opens the search box.
    void searchRequested();
    void readRequested();
    // The backup sheet handed `backup` to the model.
    void backupOpened(const korvis::backup::DeviceBackup &backup);
    // A row of the rules sheet: the ledger should show what this lens admits.
    void lensChosen(const korvis::Lens &lens);
    // A bank of the rules sheet's unmatched list: the ledger should show its unmatched messages.
    void unmatchedBankChosen(qint64 bankId);

private:
    // Which controls the row holds; it is laid out anew only when this changes.
    struct Arrangement
    {
        Shelf shelf;
        bool searchBoxShown;
        bool bankMenuShown;

        bool operator==(const Arrangement &) const = default;
    };

    QHash<qint64, qsizetype> scopeBankCounts(bool firstOnly) const;
    void buildSearchBox();
    // Texts, states and visibility from the context and the model.
    void refresh();
    // Fonts, colours and the search box's style sheet, from the palette in force.
    void restyle();
    void arrange(Arrangement arrangement);
    void fillBankMenu();
    void toggleBankMenu();
    void toggleFilterMenu();
    void toggleMoreMenu();
    void showSheet(QWidget *sheet);

    AppModel &m_model;
    NativeDialogs &m_dialogs;
    ToolbarContext m_context;
    std::optional<Arrangement> m_arrangement;
    QHBoxLayout *m_row;
    BarButton *m_read;
    QWidget *m_titleBlock;
    QLabel *m_title;
    QLabel *m_subtitle;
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
    PopupPanel *m_filterPopup;
    QPointer<FilterPanel> m_filterPanel;
    QPointer<QWidget> m_openSheet;
};

} // namespace korvis::ui
