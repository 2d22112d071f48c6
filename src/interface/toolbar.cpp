/*
 * Lays out the window's row of controls and keeps it in step with the model and with the context
 * it is given. setContext() stores that context, refresh() turns it into labels, options and
 * enabled states, and arrange() puts the controls that should show into the row. Clicks and typing
 * do not alter the stored context: they leave as signals or trigger the window's actions, and
 * their effect appears here with the next context or change of activity. The menus read the stored
 * context or the model when they are opened.
 */
#include "interface/toolbar.h"

#include <algorithm>

#include <QAction>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QVBoxLayout>

#include "app/lens_chip.h"
#include "app/lens_scope_banks.h"
#include "app/source_name.h"
#include "interface/bank_accent.h"
#include "interface/filter_panel.h"
#include "interface/kit/appearance.h"
#include "interface/kit/bar_button.h"
#include "interface/kit/bare_layout.h"
#include "interface/kit/filter_chip.h"
#include "interface/kit/format.h"
#include "interface/kit/popup_menu.h"
#include "interface/kit/surface.h"
#include "interface/kit/text_styles.h"
#include "interface/native_dialogs.h"
#include "interface/search_box.h"

namespace korvis::ui {

namespace {

// Holds one pixmap for a device pixel ratio of 1 and one for 2, so the icon stays sharp on both.
// Its colour is fixed when it is made, which is why restyle() makes a new one.
QIcon faintIcon(Icon icon)
{
    QIcon result;
    result.addPixmap(iconPixmap(icon, ledger().inkFaint, 12, 1));
    result.addPixmap(iconPixmap(icon, ledger().inkFaint, 12, 2));
    return result;
}

// The Command key on macOS, Ctrl elsewhere, as the platform writes it.
QString exportShortcutText()
{
    return QKeySequence(Qt::CTRL | Qt::Key_E).toString(QKeySequence::NativeText);
}

} // namespace

Toolbar::Toolbar(AppModel &model, NativeDialogs &dialogs, const WindowActions &actions,
                 QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_dialogs(dialogs)
    , m_actions(actions)
    , m_row(new QHBoxLayout(this))
    , m_read(new BarButton(QString()))
    , m_titleBlock(new QWidget)
    , m_title(new QLabel)
    , m_subtitle(new QLabel)
    , m_chip(new FilterChip)
    , m_searchBox(new SearchBox(QStringLiteral("account, amount, name")))
    , m_searchButton(
          new BarButton(QStringLiteral("Search"), {.icon = Icon::search, .iconOnly = true}))
    , m_bankButton(new BarButton(QString()))
    , m_filterButton(new BarButton(QStringLiteral("Filter")))
    , m_exportButton(new BarButton(QStringLiteral("Export")))
    , m_sendButton(new BarButton(QStringLiteral("Send to phone")))
    , m_moreButton(new BarButton(QStringLiteral("More"), {.icon = Icon::more, .iconOnly = true}))
    , m_bankMenu(makeMenu(this))
    , m_moreMenu(makeMenu(this))
    , m_filterPopup(new PopupPanel(this))
{
    setFixedHeight(46);
    m_row->setContentsMargins(12, 0, 12, 0);
    m_row->setSpacing(0);

    auto *titleColumn = bare(new QVBoxLayout(m_titleBlock));
    titleColumn->addStretch();
    titleColumn->addWidget(m_title);
    titleColumn->addWidget(m_subtitle);
    titleColumn->addStretch();
    // Names that happen to hold markup are shown as written.
    for (QLabel *label : {m_title, m_subtitle})
        label->setTextFormat(Qt::PlainText);
    // Has to come before restyle(), which sets the icon of the m_clearSearch action made in here.
    buildSearchBox();
    // Each control joins the window's Tab order as it gets its parent; given them all now,
    // Tab walks the row from left to right, whichever controls show later.
    const QList<QWidget *> controls{m_read,         m_chip,       m_searchBox,
                                    m_searchButton, m_bankButton, m_filterButton,
                                    m_exportButton, m_sendButton, m_moreButton};
    for (QWidget *control : controls)
        control->setParent(this);
    nameParts();

    // The button triggers the window's action instead of doing the work itself, so a click and any
    // other use of that action take the same path.
    connect(m_read, &BarButton::clicked, m_actions.read, &QAction::trigger);
    connect(m_chip, &FilterChip::removeRequested, this, &Toolbar::lensChipRemoved);
    connect(m_searchButton, &BarButton::clicked, this, [this] {
        // The signal has to go out first: focusSearch() does nothing while the box is hidden, so
        // whoever listens must have opened it, through a context with searchOpen set, before the
        // next line runs.
        emit searchRequested();
        focusSearch(Qt::MouseFocusReason);
    });
    connect(m_bankButton, &BarButton::clicked, this, &Toolbar::toggleBankMenu);
    connect(m_filterButton, &BarButton::clicked, this, &Toolbar::toggleFilterMenu);
    connect(m_exportButton, &BarButton::clicked, m_actions.exportNow, &QAction::trigger);
    connect(m_sendButton, &BarButton::clicked, m_actions.send, &QAction::trigger);
    connect(m_moreButton, &BarButton::clicked, this, &Toolbar::toggleMoreMenu);
    connect(&m_model, &AppModel::activityChanged, this, &Toolbar::refresh);
    connect(&Appearance::instance(), &Appearance::changed, this, &Toolbar::restyle);
    restyle();
    refresh();
}

void Toolbar::buildSearchBox()
{
    m_searchBox->setFixedHeight(24);
    // It takes focus when clicked, tabbed to or asked for, never by itself, so the window's
    // shortcuts work from the start.
    m_searchBox->setFocusPolicy(Qt::StrongFocus);
    // The icon stays empty until restyle() supplies one in the palette's colour.
    m_clearSearch = m_searchBox->addAction(QIcon(), QLineEdit::TrailingPosition);
    m_clearSearch->setToolTip(QStringLiteral("Clear the search"));
    connect(m_clearSearch, &QAction::triggered, this, [this] {
        m_searchBox->clear();
        // textEdited reports only what the user edits, not a call to clear(), so the empty query
        // has to be announced by hand.
        emit queryEdited(QString());
    });
    // Triggering the action makes a request from the box itself run the same two steps as a click
    // on the clear icon.
    connect(m_searchBox, &SearchBox::clearRequested, m_clearSearch, &QAction::trigger);
    connect(m_searchBox, &QLineEdit::textEdited, this, &Toolbar::queryEdited);
}

// Gives the parts object names, by which findChild() can reach them.
void Toolbar::nameParts()
{
    const std::pair<QObject *, const char *> parts[] = {
        {m_read, "readButton"},           {m_title, "titleLabel"},
        {m_subtitle, "subtitleLabel"},    {m_searchBox, "searchBox"},
        {m_searchButton, "searchButton"}, {m_bankButton, "bankButton"},
        {m_filterButton, "filterButton"}, {m_exportButton, "exportButton"},
        {m_sendButton, "sendButton"},     {m_moreButton, "moreButton"},
        {m_bankMenu, "bankMenu"},         {m_moreMenu, "moreMenu"},
        {m_filterPopup, "filterPopup"},   {m_chip, "lensChip"},
    };
    for (const auto &[part, name] : parts)
        part->setObjectName(QString::fromLatin1(name));
}

// Does nothing while the box is hidden. isVisible() also counts hidden ancestors, so a window that
// is not shown yet gives the box no focus either.
void Toolbar::focusSearch(Qt::FocusReason reason)
{
    if (m_searchBox->isVisible())
        m_searchBox->setFocus(reason);
}

// Replaces the whole context at once, so the caller has to fill in every part of it. A bank menu
// that is already open keeps the entries it was filled with.
void Toolbar::setContext(ToolbarContext context)
{
    m_context = std::move(context);
    refresh();
}

// Covers what the toolbar colours itself: its background, the two labels, the clear icon and the
// search box. It reads nothing from the context, so it can run before the first setContext().
void Toolbar::restyle()
{
    const LedgerPalette &palette = ledger();
    fillBackground(this, palette.bar);
    applyStyle(m_title, {uiFont(12.5, 600), palette.ink});
    applyStyle(m_subtitle, {uiFont(9.5), palette.inkFaint});
    m_clearSearch->setIcon(faintIcon(Icon::close));
    m_searchBox->setFont(monoStyle(palette.ink, 11.5).font);
    // QColor::name() writes #rrggbb without alpha, so the box is drawn with opaque colours.
    m_searchBox->setStyleSheet(
        QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3;"
                       " border-radius: 4px; padding: 0px 2px; }"
                       "QLineEdit:focus { border-color: %4; }")
            .arg(palette.canvas.name(), palette.ink.name(), palette.hairline.name(),
                 palette.border.name()));
}

// Works everything out from the stored context and the model, so it may run at any time and as
// often as needed. It runs for a new context and also for a change of activity, since a busy model
// disables Read, Export and Send.
void Toolbar::refresh()
{
    const Shelf shelf = m_context.shelf;
    const LedgerState &state = m_context.state;
    const LedgerScope &scope = m_context.scope;
    const bool busy = isBusy(m_model.activity());
    const bool empty = m_model.messages().isEmpty();
    const bool tight = shelf == Shelf::tight;
    const BankCatalog &catalog = m_model.config().catalog();

    // With no messages loaded the button offers to read the source; once there are some, the same
    // button reloads.
    m_read->setLabel(empty ? readLabel(m_context.sourceName) : QStringLiteral("Reload"));
    m_read->setOptions({.icon = empty ? Icon::download : Icon::reload,
                        .iconOnly = tight,
                        .tooltip = QStringLiteral("Read and parse the forwarded bank SMS")});
    m_read->setEnabled(!busy);

    // The title block: the sidebar's lens, and how many rows show; the chip beside it names
    // what narrows further.
    const SidebarForm form = sidebarFormOn(shelf);
    m_title->setText(lensTitle(sidebarScope(state, form), catalog));
    const std::optional<LensChip> chip = lensChip(state, form, m_model.config());
    m_chip->setText(chip ? chip->text : QString());
    m_chip->setMaximumWidth(shelf == Shelf::wide ? 300 : 200);
    const Bank *chosenBank = state.narrowBankId ? catalog.bank(*state.narrowBankId) : nullptr;
    // The parts are joined in a fixed order: sample data with 42 visible rows gives "Sample data ·
    // 42 shown", and a chosen bank adds its short name at the end. With no parts the label is
    // hidden, and the title stands centred alone.
    QStringList subtitle;
    if (m_context.sample)
        subtitle.append(QStringLiteral("Sample data"));
    if (!empty)
        subtitle.append(QStringLiteral("%1 shown").arg(Format::count(scope.visibleRows.size())));
    if (chosenBank)
        subtitle.append(chosenBank->shortName);
    m_subtitle->setText(subtitle.join(QStringLiteral(" · ")));
    m_subtitle->setVisible(!subtitle.isEmpty());

    // The search box keeps what is typed; only an outside change of the query replaces it.
    if (m_searchBox->text() != state.query)
        m_searchBox->setText(state.query);
    // Follows the query in the context, not the text in the box, so the icon appears once the
    // typed query has come back with a new context.
    m_clearSearch->setVisible(!state.query.isEmpty());
    m_searchBox->setFixedWidth(shelf == Shelf::wide ? 260 : 180);

    refreshBankButton(tight);

    m_filterButton->setOptions({.icon = Icon::funnel,
                                .active = state.filter.isActive(),
                                .iconOnly = tight,
                                .tooltip = QStringLiteral("Limit what gets exported")});
    m_filterButton->setEnabled(!empty);

    // With 42 ready the label is "Export 42". With none, trimmed() drops the space left at the end
    // and "Export" remains.
    m_exportButton->setLabel(
        (QStringLiteral("Export ")
         + (scope.readyCount >= 1 ? Format::count(scope.readyCount) : QString()))
            .trimmed());
    // Export shrinks to its icon on the mid shelf already, where Filter and Send to phone still
    // show their labels.
    m_exportButton->setOptions(
        {.icon = Icon::exportBox,
         .iconOnly = shelf != Shelf::wide,
         .tooltip = QStringLiteral("Write the import files  ") + exportShortcutText()});
    m_exportButton->setEnabled(!busy && scope.readyCount != 0);

    m_sendButton->setOptions({.icon = Icon::phone,
                              .primary = true,
                              .iconOnly = tight,
                              .tooltip = QStringLiteral("Import straight into Korvis over Wi-Fi")});
    // Unmatched messages can be sent although they cannot be exported: with 0 ready and 5
    // unmatched, Send is enabled and Export is not.
    m_sendButton->setEnabled(!busy && scope.readyCount + scope.unmatchedCount != 0);

    // Every keystroke comes here: whether any bank is in scope is all the arrangement needs.
    const bool bankMenuShown =
        state.lens.kind() == Lens::Kind::rule
            ? ruleLensBank(state.lens, m_model.config()).has_value()
            : !state.lens.isBank() && lensScopeHasBank(scope, state.lens, m_model.searchIndex());
    // The search box is open on the mid and wide shelves, and on the tight one only on request.
    // The bank button shows under a rule lens if the rule belongs to one bank, is hidden under a
    // bank lens, where the bank is already chosen, and otherwise shows if the lens's scope holds a
    // bank.
    arrange(
        {shelf, shelf != Shelf::tight || m_context.searchOpen, chip.has_value(), bankMenuShown});
}

// Sets the button up even when it will be hidden; whether it shows is decided apart from this, in
// refresh(). A rule's own bank comes before a bank chosen for narrowing.
void Toolbar::refreshBankButton(bool tight)
{
    const LedgerState &state = m_context.state;
    const BankCatalog &catalog = m_model.config().catalog();
    if (const std::optional<qint64> ruleBank = ruleLensBank(state.lens, m_model.config())) {
        const QString name = bankName(*ruleBank, catalog);
        m_bankButton->setLabel(name);
        m_bankButton->setOptions(
            {.icon = Icon::bank,
             .active = true,
             .iconOnly = tight,
             .tooltip = QStringLiteral("The rule reads %1’s messages only; remove its filter to "
                                       "choose another bank")
                            .arg(name)});
        // The button now only tells which bank the rule reads. Returning here keeps the general
        // case below from overwriting the label and enabling it again.
        m_bankButton->setEnabled(false);
        return;
    }
    const Bank *chosenBank = state.narrowBankId ? catalog.bank(*state.narrowBankId) : nullptr;
    m_bankButton->setLabel(chosenBank ? chosenBank->shortName : QStringLiteral("All banks"));
    m_bankButton->setOptions({.icon = Icon::bank,
                              .active = chosenBank != nullptr,
                              .iconOnly = tight,
                              .tooltip = QStringLiteral("Narrow to one bank")});
    m_bankButton->setEnabled(true);
}

void Toolbar::arrange(Arrangement arrangement)
{
    // refresh() comes through here for every keystroke, and an equal arrangement leaves the row
    // untouched. Anything that can change without the arrangement changing, such as a label or a
    // width, therefore has to be set in refresh().
    if (arrangement == m_arrangement)
        return;
    m_arrangement = arrangement;
    // A box closed while it has the keyboard hands it back to the window, as before the box
    // opened, rather than on to the control after it.
    if (!arrangement.searchBoxShown && m_searchBox->hasFocus())
        m_searchBox->clearFocus();
    // Items that are hidden take their gaps with them, so the row is laid out anew.
    while (QLayoutItem *item = m_row->takeAt(0))
        delete item; // the layout item only: the widgets stay
    // Puts a widget at the end of the row with the gap that follows it, or hides it. A hidden
    // widget stays a child of the toolbar outside the layout, ready to be added again.
    const auto place = [this](QWidget *widget, bool shown, int gapAfter) {
        widget->setVisible(shown);
        if (!shown)
            return;
        m_row->addWidget(widget);
        if (gapAfter > 0)
            m_row->addSpacing(gapAfter);
    };
    // The order from here on has to match the list of controls in the constructor, which sets the
    // Tab order.
    place(m_read, true, 12);
    // The title needs a gap only before a chip; without one the stretch follows directly.
    place(m_titleBlock, arrangement.shelf != Shelf::tight, arrangement.chipShown ? 12 : 0);
    place(m_chip, arrangement.chipShown, 0);
    // Takes up the free width, which pushes everything after it to the right edge.
    m_row->addStretch(1);
    place(m_searchBox, arrangement.searchBoxShown, 8);
    place(m_searchButton, !arrangement.searchBoxShown, 8);
    place(m_bankButton, arrangement.bankMenuShown, 8);
    place(m_filterButton, true, 8);
    place(m_exportButton, true, 8);
    place(m_sendButton, true, 8);
    place(m_moreButton, true, 0);
}

void Toolbar::fillBankMenu()
{
    // The banks and their counts depend on the lens and scope of the moment, so the menu is filled
    // from nothing each time.
    m_bankMenu->clear();
    m_bankMenu->setStyleSheet(QString());
    // No id at all stands for all banks, which lifts the narrowing.
    connect(addMenuEntry(m_bankMenu, QStringLiteral("All banks")), &QAction::triggered, this,
            [this] { emit bankChosen(std::nullopt); });
    const LedgerScope &scope = m_context.scope;
    const Lens &lens = m_context.state.lens;
    for (const auto &[bank, count] :
         lensScopeBanks(scope, lens, m_model.searchIndex(), m_model.config().catalog())) {
        // The handler runs long after this loop has ended, so it captures a copy of the id rather
        // than anything that refers to the loop's bank.
        const qint64 id = bank->id;
        // After a tab, the count stands in the menu's right-aligned column.
        QAction *entry = addMenuEntry(
            m_bankMenu, QStringLiteral("%1\t%2").arg(bank->shortName, Format::count(count)),
            bankAccent(*bank, ledger()));
        connect(entry, &QAction::triggered, this, [this, id] { emit bankChosen(id); });
    }
}

// Fills the menu only on the way to opening it; when it is already visible, its entries are left
// as they are.
void Toolbar::toggleBankMenu()
{
    if (!m_bankMenu->isVisible())
        fillBankMenu();
    toggleMenuBelow(m_bankMenu, m_bankButton);
}

void Toolbar::toggleFilterMenu()
{
    if (!m_filterPopup->isVisible()) {
        // Each opening starts a new panel from the filter in force.
        m_filterPanel =
            new FilterPanel(m_context.state.filter, distinctSenders(m_model.messages()), m_dialogs);
        m_filterPanel->setObjectName(QStringLiteral("filterPanel"));
        // Edits leave as filterChanged and come back in a new context. refresh() does not touch
        // the panel then, so an open panel is not replaced under the user's hands.
        connect(m_filterPanel, &FilterPanel::changed, this, &Toolbar::filterChanged);
        m_filterPopup->setContent(m_filterPanel);
    }
    toggleMenuBelow(m_filterPopup, m_filterButton);
}

// Makes the entries at the first opening and keeps them: the test for an empty menu prevents a
// second set. Only the two entries that open a source are brought up to date on each call, so the
// two pointers set at the first opening are valid by the time they are used below.
void Toolbar::toggleMoreMenu()
{
    if (m_moreMenu->isEmpty()) {
        m_openBackupEntry = addMenuEntry(m_moreMenu, QStringLiteral("Open phone backup…"));
        connect(m_openBackupEntry, &QAction::triggered, m_actions.openBackup, &QAction::trigger);
        m_openDatabaseFileEntry = addMenuEntry(m_moreMenu, QStringLiteral("Open database file…"));
        connect(m_openDatabaseFileEntry, &QAction::triggered, m_actions.openDatabaseFile,
                &QAction::trigger);
        connect(addMenuEntry(m_moreMenu, QStringLiteral("Rules")), &QAction::triggered,
                m_actions.rules, &QAction::trigger);
        connect(addMenuEntry(m_moreMenu, QStringLiteral("Settings")), &QAction::triggered,
                m_actions.settings, &QAction::trigger);
        connect(addMenuEntry(m_moreMenu, QStringLiteral("Activity log")), &QAction::triggered,
                m_actions.activityLog, &QAction::trigger);
    }
    // A source opened while a load runs would start a second one.
    m_openBackupEntry->setEnabled(!isBusy(m_model.activity()));
    m_openDatabaseFileEntry->setEnabled(!isBusy(m_model.activity()));
    toggleMenuBelow(m_moreMenu, m_moreButton);
}

} // namespace korvis::ui
