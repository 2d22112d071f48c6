#pragma once

#include <optional>

#include <QWidget>

#include "app/app_model.h"
#include "app/backup_opening.h"
#include "app/ledger_scope.h"
#include "interface/shelf.h"
#include "interface/window_actions.h"

class QHBoxLayout;
class QSettings;

namespace korvis::ui {

class Inspector;
class NativeDialogs;
class InspectorHost;
class MessageList;
class OverviewSidebar;
class StatusBar;
class Toolbar;
class WindowSheets;

// The whole content of the window: toolbar, the panes arranged by shelf, and the status bar.
// It owns the browsing state (lens, bank choice, search, selection, export filter), none of
// which outlives the window, and works out what the panes show from it and the loaded
// messages whenever either changes. The panes follow the rest of the model by themselves.
// It owns the window's commands too (WindowActions) and the sheets they open: the panes ask
// it for them, never one another.
class RootView : public QWidget
{
    Q_OBJECT

public:
    // `dialogs` and `preferences` must outlive the view. Without preferences, no phone
    // backup is remembered across restarts.
    RootView(AppModel &model, NativeDialogs &dialogs, QSettings *preferences = nullptr,
             QWidget *parent = nullptr);

    // "Korvis Export", and for a phone backup the device it comes from; for the sample
    // database, that it is sample data.
    static QString titleFor(const MessageSource &source);

    AppModel &model() const { return m_model; }
    Shelf shelf() const { return m_shelf; }
    const LedgerState &state() const { return m_state; }
    const LedgerScope &scope() const { return m_scope; }
    bool searchOpen() const { return m_searchOpen; }

    // Each change updates what depends on it. A rule's lens, which only the rules sheet
    // chooses, narrows on top of the sidebar's lens; any other is the sidebar's choice.
    void setLens(const Lens &lens);
    void setNarrowBankId(std::optional<qint64> bankId);
    // The unmatched messages of one bank: where a new rule for it would start.
    void showUnmatchedOf(qint64 bankId);
    // Drops what narrows beyond the sidebar (see lensChip): back to the lens it shows.
    void removeLensChip();
    void setQuery(const QString &query);
    void setFilter(const ExportFilter &filter);
    void select(const std::optional<QString> &messageId);
    void setSearchOpen(bool open);

    // Moves the selection by `delta` over the visible rows and brings the new row into view.
    void step(int delta);
    // Selects row `row` of the visible rows and scrolls it into view; nothing outside them.
    void selectRowAt(qsizetype row);

    // Reads the source in force again. A phone backup remembered from an earlier run and not
    // yet opened in this one is not read past: its sheet opens with it selected, since an
    // encrypted one needs its password again.
    void readCurrentSource();
    // Reads chat.db (the one the program started with), and forgets any phone backup.
    void readDatabase();
    // Asks for a database file (a chat.db or sms.db the user copied), reads it, and remembers
    // it across restarts in place of any phone backup. Not while a load or an export runs.
    void openDatabaseFile();
    // Opens the backup sheet, on `folder` as well as the standard folders, with `device`
    // selected when given.
    void openBackup(const std::optional<QString> &folder = std::nullopt,
                    const QString &device = QString());
    // The backup sheet handed `backup` to the model: it is the one to read from now on.
    void backupOpened(const korvis::backup::DeviceBackup &backup);
    const std::optional<RememberedBackup> &rememberedBackup() const { return m_remembered; }
    // For this run only (the preferences keep theirs): a source named on the command line
    // goes before the remembered backup.
    void setRememberedBackup(std::optional<RememberedBackup> remembered)
    {
        m_remembered = std::move(remembered);
    }
    // Where the backup sheet looks by itself; the platform's standard folders unless set.
    void setBackupRoots(QStringList roots);

    // The panes go by type, and the inspector's frame (beside the ledger, or floating over the
    // panes on the tight shelf) by the object name "inspectorFrame".

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // What moved: the selection alone leaves every derived set but the selected row as it is.
    enum class Change { selection, state, lens, messages };

    void connectActions();
    void connectPanes();
    // Exports the export scope, asking for a folder first when none is stored or the stored
    // one is gone. A cancelled choice ends it quietly.
    void exportNow();
    void updateFor(Change change);
    void sourceChanged();
    // What the Read button reads: the source in force, or the backup remembered in its place.
    QString readSourceName() const;
    // Names the database that the empty state's Read button reads.
    void showDatabaseSource();
    void showToolbarContext();
    void arrange();
    void placeFloatingInspector();
    void onEscape();

    AppModel &m_model;
    NativeDialogs &m_dialogs;
    QSettings *m_preferences;
    MessageSource m_databaseSource;
    std::optional<RememberedBackup> m_remembered;
    QStringList m_backupRoots;
    LedgerState m_state;
    LedgerScope m_scope;
    bool m_searchOpen = false;
    Shelf m_shelf = Shelf::wide;

    WindowActions m_actions;
    WindowSheets *m_sheets;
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
