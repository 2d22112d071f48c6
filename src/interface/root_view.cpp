/*
 * Joins the toolbar, sidebar, message list, inspector and status bar into one view and keeps the
 * state they share. A tap, edit or shortcut changes m_state, then updateFor derives m_scope from
 * it and hands the results to the panes. The window's width picks a shelf, which decides the
 * sidebar's form and whether the inspector sits in the layout or floats over it. The last database
 * source and the remembered backup are held apart from the model's current source, so that reading
 * can return to either.
 */
#include "interface/root_view.h"

#include <QAction>
#include <QFileInfo>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "app/backup_messages.h"
#include "app/default_places.h"
#include "app/nothing_matches.h"
#include "app/remembered_database.h"
#include "app/source_name.h"
#include "interface/empty_state.h"
#include "interface/inspector.h"
#include "interface/kit/appearance.h"
#include "interface/kit/bare_layout.h"
#include "interface/kit/hairline.h"
#include "interface/kit/surface.h"
#include "interface/message_list.h"
#include "interface/native_dialogs.h"
#include "interface/overview_sidebar.h"
#include "interface/status_bar.h"
#include "interface/toolbar.h"
#include "interface/window_metrics.h"
#include "interface/window_sheets.h"

namespace korvis::ui {

// Holds the inspector; on the tight shelf it floats over the panes with a left border and a
// shadow cast to its left.
class InspectorHost : public QWidget
{
public:
    explicit InspectorHost(QWidget *parent)
        : QWidget(parent)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
    }

    // The margin of 1 keeps the inspector off the border column that paintEvent draws at x = 0.
    // Setting a null effect also deletes the shadow, since a widget owns its graphics effect.
    void setFloating(bool floating)
    {
        m_floating = floating;
        layout()->setContentsMargins(floating ? 1 : 0, 0, 0, 0);
        if (!floating) {
            setGraphicsEffect(nullptr);
            return;
        }
        auto *shadow = new QGraphicsDropShadowEffect;
        shadow->setOffset(-4, 0);
        shadow->setBlurRadius(18);
        shadow->setColor(withOpacity(Qt::black, ledger().isDark() ? 0.5 : 0.12));
        setGraphicsEffect(shadow);
    }

    bool isFloating() const { return m_floating; }

protected:
    // The canvas fill makes the host opaque, so the panes beneath do not show through while it
    // floats.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), ledger().canvas);
        if (m_floating)
            painter.fillRect(QRect(0, 0, 1, height()), ledger().border);
    }

private:
    bool m_floating = false;
};

// A model that starts on an image has no database source to return to, so m_databaseSource then
// begins at the default path. The preferences may be null: nothing is remembered or stored in that
// case.
RootView::RootView(AppModel &model, NativeDialogs &dialogs, QSettings *preferences, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_dialogs(dialogs)
    , m_preferences(preferences)
    , m_databaseSource(model.source().isImage() ? MessageSource::databaseFile(defaultDatabasePath())
                                                : model.source())
    , m_remembered(preferences ? korvis::rememberedBackup(*preferences) : std::nullopt)
    , m_backupRoots(standardBackupFolders())
    , m_actions(this)
    , m_sheets(new WindowSheets(model, dialogs, this))
    , m_toolbar(new Toolbar(model, dialogs, m_actions))
    , m_panes(new QWidget)
    , m_panesLayout(new QHBoxLayout(m_panes))
    , m_sidebar(new OverviewSidebar(model))
    , m_sidebarDivider(new Hairline(Qt::Vertical))
    , m_list(new MessageList(model))
    , m_inspectorDivider(new Hairline(Qt::Vertical))
    , m_inspectorHost(new InspectorHost(m_panes))
    , m_inspector(new Inspector(model))
    , m_status(new StatusBar(model))
{
    setFocusPolicy(Qt::StrongFocus);
    m_inspectorHost->setObjectName(QStringLiteral("inspectorFrame"));
    m_inspectorHost->layout()->addWidget(m_inspector);

    bare(m_panesLayout);
    m_panesLayout->addWidget(m_sidebar);
    m_panesLayout->addWidget(m_sidebarDivider);
    m_panesLayout->addWidget(m_list, 1);
    m_panesLayout->addWidget(m_inspectorDivider);
    m_panesLayout->addWidget(m_inspectorHost);

    auto *column = bare(new QVBoxLayout(this));
    column->addWidget(m_toolbar);
    column->addWidget(new Hairline);
    column->addWidget(m_panes, 1);
    column->addWidget(new Hairline);
    column->addWidget(m_status);

    connect(&m_model, &AppModel::messagesChanged, this, [this] {
        // The filter is fitted to the new messages first, because the scope derived next is built
        // from it.
        m_state.filter = m_state.filter.fittedTo(m_model.messages());
        updateFor(Change::messages);
    });
    connect(&m_model, &AppModel::sourceChanged, this, &RootView::sourceChanged);
    connect(&Appearance::instance(), &Appearance::changed, this,
            [this] { Appearance::applyTheme(this, ledger()); });
    connectActions();
    connectPanes();
    showDatabaseSource();

    setWindowTitle(titleFor(m_model.source()));
    resize(window_metrics::defaultSize);
    // A hidden widget gets its resize event only when shown, though width() changes at once. The
    // first shelf is therefore set and arranged here, before updateFor reads it.
    m_shelf = shelfForWidth(width());
    arrange();
    Appearance::applyTheme(this, ledger());
    updateFor(Change::lens);
}

void RootView::connectActions()
{
    // Passing this as the context ends each connection with the view, so no command runs on a
    // destroyed one.
    const auto on = [this](QAction *action, auto command) {
        connect(action, &QAction::triggered, this, command);
    };
    on(m_actions.read, [this] { readCurrentSource(); });
    on(m_actions.openBackup, [this] { openBackup(); });
    on(m_actions.openDatabaseFile, [this] { openDatabaseFile(); });
    on(m_actions.exportNow, [this] { exportNow(); });
    on(m_actions.send, [this] { m_sheets->sendToPhone(m_scope.filterScope); });
    on(m_actions.rules, [this] { m_sheets->openRules(); });
    on(m_actions.settings, [this] { m_sheets->openSettings(); });
    on(m_actions.activityLog, [this] { m_sheets->openActivityLog(); });
    on(m_actions.find, [this] {
        setSearchOpen(true);
        m_toolbar->focusSearch(Qt::ShortcutFocusReason);
    });
    on(m_actions.nextMessage, [this] { step(+1); });
    on(m_actions.previousMessage, [this] { step(-1); });
    on(m_actions.nextPage, [this] { step(+m_list->rowsPerPage()); });
    on(m_actions.previousPage, [this] { step(-m_list->rowsPerPage()); });
    on(m_actions.firstMessage, [this] { selectRowAt(0); });
    // With no visible rows this asks for row -1, which selectRowAt ignores.
    on(m_actions.lastMessage, [this] { selectRowAt(m_scope.visibleRows.size() - 1); });
    on(m_actions.dismiss, [this] { onEscape(); });
    on(m_actions.quit, [this] { window()->close(); });
}

void RootView::connectPanes()
{
    connect(m_toolbar, &Toolbar::queryEdited, this, &RootView::setQuery);
    connect(m_toolbar, &Toolbar::bankChosen, this, &RootView::setNarrowBankId);
    connect(m_toolbar, &Toolbar::filterChanged, this, &RootView::setFilter);
    connect(m_toolbar, &Toolbar::searchRequested, this, [this] { setSearchOpen(true); });
    connect(m_toolbar, &Toolbar::lensChipRemoved, this, &RootView::removeLensChip);
    connect(m_sheets, &WindowSheets::backupOpened, this, &RootView::backupOpened);
    connect(m_sheets, &WindowSheets::lensChosen, this, &RootView::setLens);
    connect(m_sheets, &WindowSheets::unmatchedBankChosen, this, &RootView::showUnmatchedOf);
    connect(m_list, &MessageList::rowSelected, this, [this](const QString &id) { select(id); });
    connect(m_sidebar, &OverviewSidebar::lensChosen, this, &RootView::setLens);
    // Going through the action gives the sidebar's button the same path as the shortcut, including
    // the action's enabled state.
    connect(m_sidebar, &OverviewSidebar::rulesRequested, m_actions.rules, &QAction::trigger);
    connect(m_inspector, &Inspector::draftRuleRequested, m_sheets, &WindowSheets::draftRule);
    connect(m_inspector, &Inspector::closeRequested, this, [this] { select(std::nullopt); });
    connect(m_inspector, &Inspector::importLineCopied, this,
            [this] { m_status->confirm(QStringLiteral("Copied")); });
    m_list->emptyState()->setReader([this] { readDatabase(); });
    connect(m_list->emptyState(), &EmptyState::openBackupRequested, m_actions.openBackup,
            &QAction::trigger);
    connect(m_list->emptyState(), &EmptyState::openDatabaseFileRequested,
            m_actions.openDatabaseFile, &QAction::trigger);
}

// Sample data is tested first, so it is named as such whether or not its source is an image. A
// plain database shows the program's name alone.
QString RootView::titleFor(const MessageSource &source)
{
    const QString program = QStringLiteral("Korvis Export");
    if (isSampleSource(source))
        return program + QStringLiteral(" — Sample data");
    return source.isImage() ? program + QStringLiteral(" — ") + source.description() : program;
}

// A remembered backup that is not open yet goes through the backup sheet, with its folder and
// device filled in. Once the model's source is an image, the same command simply loads it again.
void RootView::readCurrentSource()
{
    if (!m_model.source().isImage() && m_remembered) {
        openBackup(m_remembered->folder, m_remembered->device);
        return;
    }
    m_model.load();
}

// Leaves the backup for the database: the model returns to the last database source, and the
// backup is forgotten here and in the preferences. Otherwise the next readCurrentSource would open
// the backup again.
void RootView::readDatabase()
{
    if (m_model.source().isImage())
        m_model.setSource(m_databaseSource);
    m_remembered.reset();
    if (m_preferences)
        forgetBackup(*m_preferences);
    // Comes after the reset, since readSourceName would still give the backup's name before it.
    showToolbarContext();
    m_model.load();
}

void RootView::openDatabaseFile()
{
    if (isBusy(m_model.activity()))
        return;
    // Cancelling returns before the preferences, the model or the remembered backup are touched.
    const std::optional<QString> path = m_dialogs.chooseDatabaseFile(window());
    if (!path)
        return;
    if (m_preferences)
        rememberDatabaseFile(*m_preferences, *path);
    m_model.setDatabasePath(*path);
    readDatabase();
}

void RootView::openBackup(const std::optional<QString> &folder, const QString &device)
{
    m_sheets->openBackup(m_backupRoots, folder, device);
}

void RootView::exportNow()
{
    // The Export button is enabled only then; its shortcut works at any time.
    if (isBusy(m_model.activity()) || m_scope.readyCount == 0)
        return;
    // The stored folder is used only while it is still a directory; one deleted or unmounted since
    // leads to the dialog. The choice goes back to the model, so the next export need not ask.
    std::optional<QString> folder = m_model.exportFolder();
    if (!folder || !QFileInfo(*folder).isDir()) {
        folder = m_dialogs.chooseFolder(window());
        if (!folder)
            return;
        m_model.setExportFolder(folder);
    }
    // Only the filter's exclusions and dates go along. The lens, the query and the chosen bank
    // shape the list but are not passed to the export.
    const ExportFilter &filter = m_state.filter;
    m_model.exportMessages(filter.excluded, *folder, filter.fromMs(), filter.toMs());
}

void RootView::backupOpened(const backup::DeviceBackup &backup)
{
    m_remembered = RememberedBackup{backup.folder, backup.id, openedBackupName(backup)};
    // A database file opened before stays the one that the empty state reads, and the one
    // that the next start reads when no backup is remembered any more.
    if (m_preferences)
        rememberBackup(*m_preferences, backup);
    showToolbarContext();
}

void RootView::setBackupRoots(QStringList roots)
{
    m_backupRoots = std::move(roots);
}

// Every lens but a rule is also kept as sidebarLens, so opening a rule leaves the earlier one in
// place there.
void RootView::setLens(const Lens &lens)
{
    m_state.lens = lens;
    if (lens.kind() != Lens::Kind::rule)
        m_state.sidebarLens = lens;
    // A bank's lens, and a rule, which reads one bank's messages, leave no bank to choose.
    if (lens.isBank() || lens.kind() == Lens::Kind::rule)
        m_state.narrowBankId.reset();
    updateFor(Change::lens);
}

// Sets the lens directly instead of through setLens, so sidebarLens keeps its value while the list
// shows one bank's unmatched messages.
void RootView::showUnmatchedOf(qint64 bankId)
{
    m_state.lens = Lens::unmatched();
    m_state.narrowBankId = bankId;
    updateFor(Change::lens);
}

// The sidebar's form is passed in because the lens left after removing the chip can depend on it.
// The change counts as one of lens, so the sidebar is updated too.
void RootView::removeLensChip()
{
    m_state = withoutLensChip(std::move(m_state), sidebarFormOn(m_shelf));
    updateFor(Change::lens);
}

void RootView::setNarrowBankId(std::optional<qint64> bankId)
{
    // Change::state is enough here: the rows and the toolbar follow, while the sidebar, whose lens
    // is unchanged, is left alone.
    m_state.narrowBankId = bankId;
    updateFor(Change::state);
}

void RootView::setQuery(const QString &query)
{
    m_state.query = query;
    updateFor(Change::state);
}

void RootView::setFilter(const ExportFilter &filter)
{
    m_state.filter = filter.copy();
    updateFor(Change::state);
}

// None clears the selection. Rows are not derived again, which keeps moving through a long list
// cheap.
void RootView::select(const std::optional<QString> &messageId)
{
    m_state.selectedId = messageId;
    updateFor(Change::selection);
}

void RootView::setSearchOpen(bool open)
{
    m_searchOpen = open;
    updateFor(Change::state);
}

// An open search closes only when its query is empty; with text in it, it stays open. The
// selection is cleared in both cases.
void RootView::onEscape()
{
    if (m_searchOpen && m_state.query.isEmpty()) {
        m_searchOpen = false;
        // Needed here because the selection update below returns before it reaches the toolbar.
        showToolbarContext();
    }
    select(std::nullopt);
}

// Moves by visible rows and stops at the ends: from row 7 of 10, a step of +5 is clamped from 12
// to 9. With nothing selected, or a selected message that is not among the visible rows, it goes
// to the first row.
void RootView::step(int delta)
{
    const QList<qsizetype> &rows = m_scope.visibleRows;
    if (rows.isEmpty())
        return;
    const QList<ScannedMessage> &messages = m_model.messages();
    qsizetype target = 0;
    if (m_state.selectedId) {
        for (qsizetype index = 0; index < rows.size(); ++index) {
            if (messages.at(rows.at(index)).hasId(*m_state.selectedId)) {
                target = std::clamp(index + delta, qsizetype(0), rows.size() - 1);
                break;
            }
        }
    }
    selectRowAt(target);
}

// Takes a position in the visible rows and maps it to a message: with visibleRows {4, 9}, row 1
// selects message 9. Positions out of range are ignored, which covers an empty list.
void RootView::selectRowAt(qsizetype row)
{
    const QList<qsizetype> &rows = m_scope.visibleRows;
    if (row < 0 || row >= rows.size())
        return;
    select(m_model.messages().at(rows.at(row)).id());
    m_list->reveal(int(row));
}

// Does as much as the change calls for: a selection moves only the highlight and the inspector,
// messages and state derive the rows again, and lens also updates the sidebar. A caller must have
// changed m_state or m_shelf beforehand.
void RootView::updateFor(Change change)
{
    if (change == Change::selection) {
        // Read before it is overwritten, so the list learns both the row that loses the highlight
        // and the one that gains it.
        const std::optional<qsizetype> previous = m_scope.selectedRow;
        // This is an index into the model's messages, not into visibleRows, and so can be set for
        // a message the list does not show.
        m_scope.selectedRow =
            findSelectedRow(m_model.messages(), m_model.searchIndex(), m_state.selectedId);
        m_list->moveSelection(m_state.selectedId, previous, m_scope.selectedRow);
    } else {
        // Kept from before m_scope is replaced, for the comparison that decides whether to scroll
        // to the start.
        const QList<qsizetype> previousRows = m_scope.visibleRows;
        m_scope = deriveLedgerScope(m_model.messages(), m_model.searchIndex(), m_state);
        // Rows name their bank only where several banks can be mixed.
        const bool showBank = !m_state.narrowBankId && !m_state.lens.isBank();
        if (m_scope.visibleRows.isEmpty()) {
            m_list->setNothingMatchesText(
                nothingMatchesText(m_state, sidebarFormOn(m_shelf), m_model.config()));
        }
        m_list->setRows(m_scope.visibleRows, m_state.selectedId, showBank);
        // Rows narrowed anew are read from their start, where an offset kept from the rows
        // before could hide every match; a reload keeps the reader's place.
        if (change != Change::messages && m_scope.visibleRows != previousRows)
            m_list->showFromStart(m_scope.selectedRow);
    }

    std::optional<ScannedMessage> selected;
    if (m_scope.selectedRow)
        selected = m_model.messages().at(*m_scope.selectedRow);
    m_inspector->setMessage(selected, m_shelf == Shelf::tight);
    // Only the floating inspector hides when nothing is selected; a docked one keeps its place and
    // is given an empty message.
    if (m_shelf == Shelf::tight)
        m_inspectorHost->setVisible(selected.has_value());
    if (change == Change::selection)
        return;

    if (change == Change::lens) {
        // The lens to mark is worked out for the form in use, since the rail has no bank rows.
        const SidebarForm form = sidebarFormOn(m_shelf);
        m_sidebar->setCompact(form == SidebarForm::rail);
        m_sidebar->setLens(sidebarScope(m_state, form));
    }
    showToolbarContext();
    m_status->setCounts(m_scope.readyCount, m_scope.unmatchedCount);
}

// Only a database source is kept for later, so opening a backup leaves m_databaseSource at the one
// before it.
void RootView::sourceChanged()
{
    if (!m_model.source().isImage())
        m_databaseSource = m_model.source();
    window()->setWindowTitle(titleFor(m_model.source()));
    showDatabaseSource();
    showToolbarContext();
}

void RootView::showDatabaseSource()
{
    m_list->emptyState()->setDatabaseSource(sourceName(m_databaseSource),
                                            !isUsualChatDb(m_databaseSource));
}

// Names what readCurrentSource would read, so its condition must stay the same as the one there.
QString RootView::readSourceName() const
{
    if (!m_model.source().isImage() && m_remembered)
        return m_remembered->name;
    return sourceName(m_model.source());
}

// The toolbar gets a full snapshot, so a change to any of these fields shows only after this is
// called again.
void RootView::showToolbarContext()
{
    m_toolbar->setContext({.shelf = m_shelf,
                           .state = m_state,
                           .scope = m_scope,
                           .searchOpen = m_searchOpen,
                           .sourceName = readSourceName(),
                           .sample = isSampleSource(m_model.source())});
}

// Fits the panes to m_shelf. On the tight shelf it leaves the inspector's visibility to updateFor,
// so an update must follow.
void RootView::arrange()
{
    const bool tight = m_shelf == Shelf::tight;
    m_sidebar->setFixedWidth(m_shelf == Shelf::wide ? window_metrics::sidebarWidth
                                                    : window_metrics::sidebarRailWidth);
    m_inspectorDivider->setVisible(!tight);
    if (tight) {
        // Out of the layout the host is still a child of m_panes, but the layout no longer
        // overrides the geometry set by hand.
        m_panesLayout->removeWidget(m_inspectorHost);
        m_inspectorHost->setFloating(true);
        // Lifts the fixed width that the other shelves set, which would otherwise limit the
        // floating width.
        m_inspectorHost->setMinimumWidth(0);
        m_inspectorHost->setMaximumWidth(QWIDGETSIZE_MAX);
        placeFloatingInspector();
    } else {
        // The host is missing from the layout only after the tight shelf. Adding it at the end
        // puts it back to the right of its divider.
        if (m_panesLayout->indexOf(m_inspectorHost) < 0)
            m_panesLayout->addWidget(m_inspectorHost);
        m_inspectorHost->setFloating(false);
        m_inspectorHost->setFixedWidth(m_shelf == Shelf::wide ? window_metrics::wideInspectorWidth
                                                              : window_metrics::midInspectorWidth);
        // It may have been hidden on the tight shelf for want of a selection.
        m_inspectorHost->show();
    }
}

// Sets the host against the right edge at the panes' full height: in panes 800 wide, an inspector
// of 320 starts at x = 480. Raising it keeps it above its sibling panes.
void RootView::placeFloatingInspector()
{
    const int inspectorWidth = floatingInspectorWidth(width());
    m_inspectorHost->setGeometry(m_panes->width() - inspectorWidth, 0, inspectorWidth,
                                 m_panes->height());
    m_inspectorHost->raise();
}

void RootView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const Shelf shelf = shelfForWidth(width());
    // Only crossing to another shelf rearranges the panes. The update is one of lens, because the
    // sidebar's form and selection depend on the shelf.
    if (shelf != m_shelf) {
        m_shelf = shelf;
        arrange();
        updateFor(Change::lens);
    }
    if (m_shelf == Shelf::tight) {
        // The panes take their new size in the layout pass that follows this event.
        layout()->activate();
        placeFloatingInspector();
    }
}

void RootView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Puts the focus on the view itself rather than on one of its child controls.
    setFocus(Qt::OtherFocusReason);
}

} // namespace korvis::ui
