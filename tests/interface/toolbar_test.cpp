#include <functional>

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "../support/run_to_end.h"
#include "app/demo_database.h"
#include "interface/bank_accent.h"
#include "interface/check_mark.h"
#include "interface/filter_panel.h"
#include "interface/kit/bank_tag.h"
#include "interface/kit/bar_button.h"
#include "interface/kit/focus_ring.h"
#include "interface/kit/format.h"
#include "interface/kit/month_calendar.h"
#include "interface/native_dialogs.h"
#include "interface/root_view.h"
#include "interface/search_box.h"
#include "interface/toolbar.h"
#include "root_view_fixture.h"

using namespace korvis;
using namespace korvis::ui;
using namespace korvis::testing;
using namespace Qt::StringLiterals;

namespace {

// The toolbar's parts, by their object names.
struct BarParts
{
    explicit BarParts(const QWidget &root)
        : readButton(part<BarButton>(root, "readButton"))
        , searchButton(part<BarButton>(root, "searchButton"))
        , searchBox(part<SearchBox>(root, "searchBox"))
        , bankButton(part<BarButton>(root, "bankButton"))
        , filterButton(part<BarButton>(root, "filterButton"))
        , exportButton(part<BarButton>(root, "exportButton"))
        , sendButton(part<BarButton>(root, "sendButton"))
        , moreButton(part<BarButton>(root, "moreButton"))
        , titleLabel(part<QLabel>(root, "titleLabel"))
        , subtitleLabel(part<QLabel>(root, "subtitleLabel"))
        , bankMenu(part<QMenu>(root, "bankMenu"))
        , moreMenu(part<QMenu>(root, "moreMenu"))
        , filterPopup(part<QWidget>(root, "filterPopup"))
        , m_root(root)
    {}

    // Each opening of the filter popup makes a new panel, the popup's newest child; the one
    // before lingers until its deletion.
    FilterPanel *filterPanel() const
    {
        const QList<FilterPanel *> panels = m_root.findChildren<FilterPanel *>(u"filterPanel"_s);
        return panels.isEmpty() ? nullptr : panels.last();
    }

    BarButton *readButton;
    BarButton *searchButton;
    SearchBox *searchBox;
    BarButton *bankButton;
    BarButton *filterButton;
    BarButton *exportButton;
    BarButton *sendButton;
    BarButton *moreButton;
    QLabel *titleLabel;
    QLabel *subtitleLabel;
    QMenu *bankMenu;
    QMenu *moreMenu;
    QWidget *filterPopup;

private:
    template<typename T> static T *part(const QWidget &root, const char *name)
    {
        T *found = root.findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    const QWidget &m_root;
};

class ToolbarTest : public RootViewFixture
{
protected:
    // `ready` parsed CBE debits and `unmatched` CBE notices.
    void loadCounts(int ready, int unmatched)
    {
        // Each row gets its own minute, the parsed ones first: loadCounts(12, 3) puts debits at
        // 9:00 to 9:11 and notices at 9:12 to 9:14.
        QList<SmsRow> rows;
        const QDateTime start(QDate(2025, 3, 1), QTime(9, 0));
        // All debits share one text and so one reference. The tests that expect "Export 12"
        // therefore rely on equal references being counted separately.
        for (int index = 0; index < ready; ++index)
            rows.append({u"CBE"_s, cbeDebitText, start.addSecs(60 * index)});
        // Both CBE rules need the words "your Account", so these texts match neither and stay
        // unmatched.
        for (int index = 0; index < unmatched; ++index)
            rows.append({u"CBE"_s, u"CBE notice %1: branch hours change"_s.arg(index),
                         start.addSecs(60 * (ready + index))});
        // load() deletes the old database file and writes a new one, so a second call replaces the
        // messages instead of adding to them: (12, 3) followed by (0, 3) leaves 3 rows.
        load(rows);
    }

    static QStringList entries(const QMenu *menu)
    {
        // Takes every action, hidden ones and separators included, so an exact comparison also
        // proves that the menu holds nothing else.
        QStringList texts;
        for (const QAction *action : menu->actions())
            texts.append(action->text());
        return texts;
    }

    // The offscreen platform does not keep a window active across synthetic key events, so
    // each key goes to the focused widget with its window made active, as on a desktop.
    static void press(QWidget &window, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QApplication::setActiveWindow(&window);
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
        // With no text, which QTest's key click cannot send for a key without a character (F5).
        QTest::sendKeyEvent(QTest::Press, target, key, QString(), modifiers);
        QTest::sendKeyEvent(QTest::Release, target, key, QString(), modifiers);
        QCoreApplication::processEvents();
    }

    static QStringList senderTexts(const FilterPanel &panel)
    {
        QStringList texts;
        for (const CheckRow *row : panel.senderRows())
            texts.append(row->text());
        return texts;
    }

    // Clicks the widget's centre. If the click opens a picker that runs its own event loop, this
    // returns only once that picker has closed.
    static void tap(QWidget *widget) { QTest::mouseClick(widget, Qt::LeftButton); }

    static QRect globalGeometry(const QWidget *widget)
    {
        // A child's geometry() is relative to its parent while a popup's is in screen coordinates;
        // mapping the corner puts both in the same system.
        return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    }
};

// Answers the date picker that the next click opens, once it shows: `answer` gets the
// calendar; a picker that never shows (or a dialog in its place) is closed so the click returns.
void whenThePickerOpens(const std::function<void(MonthCalendar *)> &answer)
{
    // The zero timer fires only when an event loop runs, which here is the one the click starts.
    // Call this before the click; afterwards it would be too late. Callers may capture locals by
    // reference because they are still inside the click when the answer runs.
    QTimer::singleShot(0, [answer] {
        // The filter popup may be open as well, but the active popup is the one opened last. If
        // that is still the filter panel, it has no calendar inside and the search gives null.
        QWidget *popup = QApplication::activePopupWidget();
        auto *calendar = popup ? popup->findChild<MonthCalendar *>() : nullptr;
        if (calendar) {
            // Nothing is closed on this path, so the answer must end the picker itself, with
            // Return or Escape.
            answer(calendar);
            return;
        }
        // A fatal assertion would return from this lambda at once and skip the close below,
        // leaving the click waiting.
        ADD_FAILURE() << "no date picker showed";
        if (QWidget *dialog = QApplication::activeModalWidget())
            dialog->close();
    });
}

} // namespace

TEST_F(ToolbarTest, LabelsAndEnabledStatesFollowTheCounts)
{
    const auto root = makeRoot();
    const BarParts bar(*root);
    EXPECT_EQ(bar.readButton->label(), u"Read chat.db"_s);
    EXPECT_FALSE(bar.filterButton->isEnabled());
    EXPECT_FALSE(bar.subtitleLabel->isVisible());
    EXPECT_EQ(bar.titleLabel->text(), u"All Messages"_s);
    EXPECT_EQ(bar.exportButton->label(), u"Export"_s);
    EXPECT_FALSE(bar.exportButton->isEnabled());
    EXPECT_FALSE(bar.sendButton->isEnabled());
    EXPECT_TRUE(bar.sendButton->options().primary);

    loadCounts(12, 3);
    EXPECT_EQ(bar.readButton->label(), u"Reload"_s);
    EXPECT_TRUE(bar.filterButton->isEnabled());
    EXPECT_EQ(bar.exportButton->label(), u"Export 12"_s);
    EXPECT_TRUE(bar.exportButton->isEnabled());
    EXPECT_TRUE(bar.sendButton->isEnabled());
    EXPECT_EQ(bar.subtitleLabel->text(), u"15 shown"_s);

    loadCounts(0, 3);
    EXPECT_EQ(bar.exportButton->label(), u"Export"_s);
    EXPECT_FALSE(bar.exportButton->isEnabled());
    EXPECT_TRUE(bar.sendButton->isEnabled());
}

TEST_F(ToolbarTest, ExportTooltipNamesThePlatformsKey)
{
    const auto root = makeRoot();
#ifdef Q_OS_MACOS
    EXPECT_EQ(BarParts(*root).exportButton->toolTip(), u"Write the import files  ⌘E"_s);
#else
    EXPECT_EQ(BarParts(*root).exportButton->toolTip(), u"Write the import files  Ctrl+E"_s);
#endif
}

TEST_F(ToolbarTest, NarrowShelvesShowIcons)
{
    loadCounts(2, 1);
    const auto root = makeRoot({1000, 700});
    const BarParts bar(*root);
    EXPECT_TRUE(bar.exportButton->options().iconOnly);
    for (BarButton *button : {bar.readButton, bar.bankButton, bar.filterButton, bar.sendButton})
        EXPECT_FALSE(button->options().iconOnly) << button->label().toStdString();
    EXPECT_TRUE(bar.titleLabel->isVisible());
    EXPECT_EQ(bar.searchBox->width(), 180);

    root->resize(800, 700);
    QCoreApplication::processEvents();
    for (BarButton *button : {bar.readButton, bar.bankButton, bar.filterButton, bar.exportButton,
                              bar.sendButton, bar.moreButton})
        EXPECT_TRUE(button->options().iconOnly) << button->label().toStdString();
    EXPECT_FALSE(bar.titleLabel->isVisible());
    EXPECT_FALSE(bar.searchBox->isVisible());
    EXPECT_TRUE(bar.searchButton->isVisible());
    QTest::mouseClick(bar.searchButton, Qt::LeftButton);
    EXPECT_TRUE(bar.searchBox->isVisible());
    EXPECT_FALSE(bar.searchButton->isVisible());
}

TEST_F(ToolbarTest, BankMenuListsTheLensScopeByCount)
{
    const struct
    {
        QList<SmsRow> rows;
        QStringList names;
    } cases[] = {
        // By count, whatever the catalog's order; a sender of no bank is not listed.
        {{{u"CBE"_s, cbeDebitText},
          {u"CBE"_s, u"CBE notice"_s},
          {u"Wegagen"_s, u"Wegagen notice"_s},
          {u"Shop"_s, u"hello"_s}},
         {u"CBE\t2"_s, u"Wegagen\t1"_s}},
        // A tie keeps catalog order, where Wegagen comes first.
        {{{u"CBE"_s, cbeDebitText}, {u"Wegagen"_s, u"Wegagen notice"_s}},
         {u"Wegagen\t1"_s, u"CBE\t1"_s}},
    };
    std::unique_ptr<RootView> root;
    for (const auto &entry : cases) {
        load(entry.rows);
        root = makeRoot();
        const BarParts bar(*root);
        QTest::mouseClick(bar.bankButton, Qt::LeftButton);
        ASSERT_TRUE(bar.bankMenu->isVisible());
        const QStringList names = entries(bar.bankMenu);
        EXPECT_EQ(names.first(), u"All banks"_s);
        EXPECT_EQ(names.mid(1), entry.names);
        bar.bankMenu->hide();
    }
    const BarParts bar(*root);
    ASSERT_TRUE(bar.bankButton->isVisible());

    QTest::mouseClick(bar.bankButton, Qt::LeftButton);
    ASSERT_TRUE(bar.bankMenu->isVisible());
    bar.bankMenu->actions().at(1)->trigger();
    EXPECT_TRUE(root->state().narrowBankId.has_value());
    EXPECT_TRUE(bar.bankButton->options().active);

    // The non-bank lens keeps the choice but hides the menu, and shows "0 shown · bank".
    root->setLens(Lens::nonBank());
    EXPECT_FALSE(bar.bankButton->isVisible());
    EXPECT_EQ(bar.titleLabel->text(), u"Non-bank"_s);
    EXPECT_TRUE(bar.subtitleLabel->text().startsWith(u"0 shown · "_s));
    root->setLens(Lens::all());
    EXPECT_TRUE(bar.bankButton->isVisible());
    root->setLens(Lens::bank(1));
    EXPECT_FALSE(bar.bankButton->isVisible());
    EXPECT_EQ(root->state().narrowBankId, std::nullopt);
}

TEST_F(ToolbarTest, ASearchOfOneSpaceShowsTheCrossButNarrowsNothing)
{
    loadCounts(3, 2);
    const auto root = makeRoot();
    QLineEdit *box = BarParts(*root).searchBox;
    box->setFocus();
    QTest::keyClicks(box, u" "_s);
    EXPECT_EQ(root->state().query, u" "_s);
    EXPECT_EQ(root->scope().visibleRows.size(), 5);
    const QList<QAction *> actions = box->actions();
    EXPECT_TRUE(std::any_of(actions.begin(), actions.end(), [](QAction *action) {
        return action->isVisible() && action->toolTip() == u"Clear the search"_s;
    }));
}

// In the search box the window's keys still run their commands, and Esc clears a typed search
// before it closes anything. Ctrl+E is also the field's "end of line" in the X11 key scheme,
// which the desktop platforms use (run under xvfb-run with QT_QPA_PLATFORM=xcb, the old box
// kept Ctrl+E); the offscreen platform binds no such key.
TEST_F(ToolbarTest, TheSearchBoxLeavesTheWindowsKeysToItAndEscClearsIt)
{
    loadCounts(3, 2);
    const auto root = makeRoot();
    root->show();
    SearchBox *box = BarParts(*root).searchBox;
    QApplication::setActiveWindow(root.get());
    box->setFocus();
    QTest::keyClicks(box, u"cbe"_s);
    ASSERT_EQ(root->state().query, u"cbe"_s);

    QSignalSpy exports(root->findChild<QAction *>(u"exportAction"_s), &QAction::triggered);
    QSignalSpy dismissals(root->findChild<QAction *>(u"dismissAction"_s), &QAction::triggered);
    press(*root, Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(exports.size(), 1) << "Ctrl+E from the search box";
    EXPECT_EQ(box->text(), u"cbe"_s);
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget != root.get() && widget->isVisible())
            widget->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !isBusy(model->activity()); }, 20000));

    box->setFocus();
    press(*root, Qt::Key_Escape);
    EXPECT_EQ(box->text(), QString());
    EXPECT_EQ(root->state().query, QString());
    EXPECT_EQ(dismissals.size(), 0) << "the first Esc only clears the search";
    press(*root, Qt::Key_Escape);
    EXPECT_EQ(dismissals.size(), 1);
}

TEST_F(ToolbarTest, ExportAsksForAFolderWhenTheStoredOneIsGone)
{
    loadCounts(2, 1);
    QTemporaryDir gone;
    model->setExportFolder(gone.path());
    gone.remove();
    const auto root = makeRoot();

    dialogs.folderAnswers.push_back(std::nullopt); // the user cancels
    root->findChild<QAction *>(u"exportAction"_s)->trigger();
    EXPECT_EQ(dialogs.folderQuestions, 1);
    EXPECT_EQ(model->exportFolder(), gone.path()) << "a cancel changes nothing";

    QTemporaryDir chosen;
    dialogs.folderAnswers.push_back(chosen.path());
    ASSERT_TRUE(runToEnd(*model, &AppModel::exportFinished,
                         [&] { root->findChild<QAction *>(u"exportAction"_s)->trigger(); }));
    EXPECT_EQ(model->exportFolder(), chosen.path());
    EXPECT_TRUE(QFile::exists(chosen.filePath(u"transactions.txt"_s)));
}

TEST_F(ToolbarTest, FilterPanelEditsReachTheLedgerAndDroppedSendersStayExcluded)
{
    load({{u"CBE"_s, cbeDebitText}, {u"Awash"_s, u"Awash notice"_s}});
    const auto root = makeRoot();
    const BarParts bar(*root);
    QTest::mouseClick(bar.filterButton, Qt::LeftButton);
    ASSERT_TRUE(bar.filterPopup->isVisible());
    ASSERT_NE(bar.filterPanel(), nullptr);
    EXPECT_EQ(senderTexts(*bar.filterPanel()), (QStringList{u"Awash"_s, u"CBE"_s}));
    emit bar.filterPanel()->changed(ExportFilter{.excluded = {u"Awash"_s}});
    EXPECT_EQ(root->state().filter.excluded, (QSet<QString>{u"Awash"_s}));
    EXPECT_TRUE(bar.filterButton->options().active);
    EXPECT_TRUE(bar.filterPopup->isVisible()) << "the popup stays open across rebuilds";

    // A reload without that sender keeps it excluded though the panel no longer lists it.
    load({{u"CBE"_s, cbeDebitText}});
    bar.filterPopup->hide();
    QTest::mouseClick(bar.filterButton, Qt::LeftButton);
    ASSERT_NE(bar.filterPanel(), nullptr);
    EXPECT_EQ(senderTexts(*bar.filterPanel()), (QStringList{u"CBE"_s}));
    EXPECT_EQ(root->state().filter.excluded, (QSet<QString>{u"Awash"_s}));
    bar.filterPopup->hide();
}

TEST_F(ToolbarTest, SendOffersEverythingTheFilterAdmits)
{
    loadCounts(2, 1);
    const auto root = makeRoot();
    root->setQuery(u"notice"_s);
    root->setLens(Lens::unmatched());
    // Query and lens together would leave only the one notice, but the export scope ignores both
    // and still holds 2 + 1 messages.
    EXPECT_EQ(root->scope().exportScope(model->messages()).size(), 3);
}

TEST_F(ToolbarTest, CtrlFFocusesTheSearchBoxAndEscClosesAnEmptyOneOnTheTightShelf)
{
    loadCounts(3, 2);
    const auto findsAndCloses = [&](QSize size) {
        const auto root = makeRoot(size);
        const bool tight = root->shelf() == Shelf::tight;
        SCOPED_TRACE(shelfText(root->shelf()).toStdString());
        const BarParts bar(*root);
        SearchBox *box = bar.searchBox;

        press(*root, Qt::Key_F, Qt::ControlModifier);
        ASSERT_TRUE(box->isVisible());
        EXPECT_TRUE(box->hasFocus());
        EXPECT_EQ(FocusRing::target(), box) << "the keyboard put it there";
        const auto *ring = root->findChild<Toolbar *>()->findChild<FocusRing *>();
        ASSERT_NE(ring, nullptr);
        EXPECT_TRUE(ring->geometry().contains(box->geometry())) << "around the box where it shows";
        QTest::keyClicks(QApplication::focusWidget(), u"notice"_s);
        EXPECT_EQ(root->state().query, u"notice"_s) << "typed text reaches the box";
        box->selectAll();
        press(*root, Qt::Key_Backspace);
        EXPECT_EQ(root->state().query, QString());

        press(*root, Qt::Key_Escape);
        EXPECT_FALSE(root->searchOpen());
        EXPECT_EQ(box->isVisible(), !tight);
        EXPECT_EQ(bar.searchButton->isVisible(), tight);
        if (tight) {
            // The keyboard goes back to the window, not on to the next button.
            const QWidget *focus = QApplication::focusWidget();
            EXPECT_TRUE(!focus || !root->findChild<Toolbar *>()->isAncestorOf(focus))
                << focus->metaObject()->className();
            EXPECT_EQ(FocusRing::target(), nullptr);
        }
    };
    for (const QSize size : {QSize(1240, 700), QSize(760, 560)})
        findsAndCloses(size);
}

TEST_F(ToolbarTest, TabWalksTheBarFromLeftToRight)
{
    const auto root = makeRoot({760, 560});
    // The search button and the bank menu show only now, with messages and on this shelf.
    loadCounts(2, 1);
    const BarParts bar(*root);
    const QList<QWidget *> row{bar.readButton,   bar.searchButton, bar.bankButton, bar.filterButton,
                               bar.exportButton, bar.sendButton,   bar.moreButton};
    root->setFocus(Qt::OtherFocusReason);
    QList<QWidget *> walked;
    for (qsizetype step = 0; step < row.size(); ++step) {
        press(*root, Qt::Key_Tab);
        walked.append(QApplication::focusWidget());
    }
    EXPECT_EQ(walked, row);
}

TEST_F(ToolbarTest, TheSearchHintReadsWholeInEveryBoxWidth)
{
    const auto root = makeRoot();
    SearchBox *box = BarParts(*root).searchBox;
    for (const auto &[windowWidth, boxWidth] : {std::pair(1240, 260), std::pair(1000, 180)}) {
        root->resize(windowWidth, 700);
        QCoreApplication::processEvents();
        ASSERT_EQ(box->width(), boxWidth);
        EXPECT_EQ(box->shownHint(), u"account, amount, name"_s) << boxWidth;
    }
}

TEST_F(ToolbarTest, TheMoreMenuOpensInsideTheWindowUnderItsButton)
{
    loadCounts(2, 1);
    // Within the test screen, whose edge would otherwise be the only limit of a menu.
    const auto root = makeRoot({760, 560});
    const BarParts bar(*root);
    QTest::mouseClick(bar.moreButton, Qt::LeftButton);
    QMenu *menu = bar.moreMenu;
    ASSERT_TRUE(menu->isVisible());
    const QRect button = globalGeometry(bar.moreButton);
    EXPECT_TRUE(root->geometry().contains(menu->geometry()))
        << menu->geometry().right() << " past " << root->geometry().right();
    EXPECT_EQ(menu->geometry().right(), button.right()) << "right-aligned with its button";
    EXPECT_GT(menu->geometry().top(), button.bottom());
    menu->hide();
}

TEST_F(ToolbarTest, TheFilterPopupFollowsItsButtonWhileTheLabelsBesideItChange)
{
    loadCounts(12, 3);
    const auto root = makeRoot();
    const BarParts bar(*root);
    QTest::mouseClick(bar.filterButton, Qt::LeftButton);
    QWidget *popup = bar.filterPopup;
    ASSERT_TRUE(popup->isVisible());
    const QRect button = globalGeometry(bar.filterButton);
    const QPoint offset = popup->geometry().topLeft() - button.topLeft();
    EXPECT_TRUE(root->geometry().contains(popup->geometry()));

    // Leaving CBE out empties the export, so "Export 12" shrinks to "Export" and the Filter
    // button moves right while the popup stays open.
    tap(bar.filterPanel()->senderRows().first());
    QCoreApplication::processEvents();
    ASSERT_EQ(bar.exportButton->label(), u"Export"_s);
    ASSERT_NE(globalGeometry(bar.filterButton), button) << "the button should have moved";
    ASSERT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->geometry().topLeft() - globalGeometry(bar.filterButton).topLeft(), offset);
    EXPECT_TRUE(root->geometry().contains(popup->geometry()));
    popup->hide();
}

TEST_F(ToolbarTest, PickingADateKeepsTheFilterPanelOpen)
{
    loadCounts(2, 1);
    SystemDialogs system;
    RootView root(*model, system);
    root.resize(1240, 700);
    root.show();
    QCoreApplication::processEvents();
    const BarParts bar(root);
    QTest::mouseClick(bar.filterButton, Qt::LeftButton);
    FilterPanel *panel = bar.filterPanel();
    ASSERT_NE(panel, nullptr);
    tap(panel->toggle(FilterPanel::Bound::from));
    const QDate today = QDate::currentDate();
    BarButton *dateButton = panel->dateButton(FilterPanel::Bound::from);

    // The picker opens below its button, over the panel, which stays open under it.
    whenThePickerOpens([&](MonthCalendar *calendar) {
        EXPECT_TRUE(bar.filterPopup->isVisible());
        QWidget *picker = calendar->window();
        const QRect button = globalGeometry(dateButton);
        EXPECT_EQ(picker->geometry().top(), button.bottom() + 5) << "just below its button";
        EXPECT_TRUE(picker->geometry().left() <= button.left()
                    && picker->geometry().right() >= button.right());
        EXPECT_TRUE(root.geometry().contains(picker->geometry()));

        // The export fills again, "Export" grows to "Export 2": the panel moves with the
        // Filter button, and the picker with the panel.
        const QPoint offset = picker->geometry().topLeft() - button.topLeft();
        root.setFilter(ExportFilter{});
        QCoreApplication::processEvents();
        EXPECT_NE(globalGeometry(dateButton), button) << "the panel should have moved";
        EXPECT_EQ(picker->geometry().topLeft() - globalGeometry(dateButton).topLeft(), offset);

        QTest::keyClick(calendar, Qt::Key_Right);
        QTest::keyClick(calendar, Qt::Key_Return);
    });
    tap(dateButton);
    EXPECT_TRUE(bar.filterPopup->isVisible());
    // The picker opened on today: the day right of it is the one picked.
    EXPECT_EQ(root.state().filter.from.date(), today.addDays(1));
    EXPECT_EQ(dateButton->label(), Format::dateOnly(today.addDays(1).startOfDay()));

    // Esc leaves the picker and nothing else: the day stays, the panel stays open.
    whenThePickerOpens([](MonthCalendar *calendar) { QTest::keyClick(calendar, Qt::Key_Escape); });
    tap(dateButton);
    EXPECT_TRUE(bar.filterPopup->isVisible());
    EXPECT_EQ(root.state().filter.from.date(), today.addDays(1));
    bar.filterPopup->hide();
}

// Each command of the window is one named action: the toolbar's button or More entry and the
// keyboard shortcut trigger that action, and so run the same command.
TEST_F(ToolbarTest, ButtonsMenuEntriesAndShortcutsTriggerTheWindowsActions)
{
    loadCounts(3, 2);
    QTemporaryDir exports;
    model->setExportFolder(exports.path());
    const auto root = makeRoot();
    const BarParts bar(*root);
    root->select(model->messages().at(2).id());

    const struct
    {
        const char *action;
        // The toolbar's button, or the More menu's entry, that asks for it; none for a
        // command of the keyboard alone.
        BarButton *button;
        const char16_t *moreEntry;
        QList<QKeySequence> keys;
    } cases[] = {
        {"readAction",
         bar.readButton,
         nullptr,
         {QKeySequence(Qt::CTRL | Qt::Key_R), QKeySequence(Qt::Key_F5)}},
        {"exportAction", bar.exportButton, nullptr, {QKeySequence(Qt::CTRL | Qt::Key_E)}},
        {"sendAction", bar.sendButton, nullptr, {}},
        {"openBackupAction", nullptr, u"Open phone backup…", {}},
        {"rulesAction", nullptr, u"Rules", {}},
        {"settingsAction", nullptr, u"Settings", {}},
        {"activityLogAction", nullptr, u"Activity log", {}},
        {"nextMessageAction", nullptr, nullptr, {QKeySequence(Qt::Key_Down)}},
        {"previousMessageAction", nullptr, nullptr, {QKeySequence(Qt::Key_Up)}},
        {"nextPageAction", nullptr, nullptr, {QKeySequence(Qt::Key_PageDown)}},
        {"previousPageAction", nullptr, nullptr, {QKeySequence(Qt::Key_PageUp)}},
        {"firstMessageAction", nullptr, nullptr, {QKeySequence(Qt::Key_Home)}},
        {"lastMessageAction", nullptr, nullptr, {QKeySequence(Qt::Key_End)}},
        {"findAction", nullptr, nullptr, {QKeySequence(Qt::CTRL | Qt::Key_F)}},
        {"dismissAction", nullptr, nullptr, {QKeySequence(Qt::Key_Escape)}},
        // Last: it closes the window.
        {"quitAction", nullptr, nullptr, {QKeySequence(Qt::CTRL | Qt::Key_Q)}},
    };
    // What a command opened or started goes before the next one asks.
    const auto settle = [&] {
        for (QWidget *widget : root->findChildren<QWidget *>())
            if (widget->isWindow() && widget->isVisible())
                widget->close();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !isBusy(model->activity()); }, 20000));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    const auto triggersTheAction = [&](const auto &entry) {
        auto *action = root->findChild<QAction *>(QString::fromLatin1(entry.action));
        ASSERT_NE(action, nullptr);
        QSignalSpy triggered(action, &QAction::triggered);
        int expected = 0;
        if (entry.button) {
            ASSERT_TRUE(entry.button->isEnabled());
            QTest::mouseClick(entry.button, Qt::LeftButton);
            EXPECT_EQ(triggered.size(), ++expected) << "from its button";
            settle();
        }
        if (entry.moreEntry) {
            QTest::mouseClick(bar.moreButton, Qt::LeftButton);
            QAction *found = nullptr;
            for (QAction *item : bar.moreMenu->actions())
                if (item->text() == QStringView(entry.moreEntry))
                    found = item;
            ASSERT_NE(found, nullptr);
            found->trigger();
            EXPECT_EQ(triggered.size(), ++expected) << "from the More menu";
            settle();
        }
        EXPECT_EQ(action->shortcuts(), entry.keys);
        for (const QKeySequence &sequence : entry.keys) {
            const QKeyCombination keys = sequence[0];
            press(*root, keys.key(), keys.keyboardModifiers());
            EXPECT_EQ(triggered.size(), ++expected) << "from " << sequence.toString().toStdString();
            settle();
        }
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.action);
        triggersTheAction(entry);
    }
    EXPECT_FALSE(root->isVisible()) << "Quit closes the window";
}

// Ctrl+E runs the export the Export button runs, and does nothing while the button is disabled.
TEST_F(ToolbarTest, CtrlEExportsOnlyWhatTheExportButtonWould)
{
    loadCounts(0, 2);
    QTemporaryDir exports;
    model->setExportFolder(exports.path());
    const auto root = makeRoot();
    ASSERT_FALSE(BarParts(*root).exportButton->isEnabled());
    press(*root, Qt::Key_E, Qt::ControlModifier);
    EXPECT_FALSE(isBusy(model->activity())) << "no export started";

    loadCounts(2, 0);
    ASSERT_TRUE(runToEnd(*model, &AppModel::exportFinished,
                         [&] { press(*root, Qt::Key_E, Qt::ControlModifier); }));
    EXPECT_TRUE(QFile::exists(exports.filePath(u"transactions.txt"_s)));
}

// Popups are windows of their own and missing from a grab of the main window, so the pictures are
// put together from several grabs.
class ToolbarScreenshots : public RootViewFixture
{
protected:
    // The window as it shows with its popups open over it.
    static QImage withPopups(QWidget &window, const QList<QWidget *> &popups)
    {
        QImage image = window.grab().toImage();
        QPainter painter(&image);
        // Painted in list order, each over the ones before it, so the lower popup must come first.
        // Subtracting the window's position turns screen coordinates into image coordinates.
        for (QWidget *popup : popups)
            painter.drawImage(popup->geometry().topLeft() - window.geometry().topLeft(),
                              popup->grab().toImage());
        return image;
    }

    // Every bank's tag on each surface a tag is drawn on: canvas, bar and a selected row.
    static QImage bankTags(const BankCatalog &catalog, const LedgerPalette &palette)
    {
        const QList<QColor> surfaces{palette.canvas, palette.bar, palette.hover};
        constexpr int rowHeight = 30;
        // Eight columns of 72 pixels with a margin of 8 on both sides, and two rows of 30 for each
        // surface: 592 by 180 for the three surfaces. One band has room for 16 tags.
        QImage image(QSize(16 + 72 * 8, rowHeight * 2 * surfaces.size()), QImage::Format_RGB32);
        QPainter painter(&image);
        for (qsizetype band = 0; band < surfaces.size(); ++band) {
            const int top = int(band) * rowHeight * 2;
            painter.fillRect(QRect(0, top, image.width(), rowHeight * 2), surfaces[band]);
            int index = 0;
            for (const Bank &bank : catalog.banks()) {
                // Fills a row from left to right, then starts the next: index 9 lands at x = 80
                // and y = top + 38.
                const QPointF at(8 + 72 * (index % 8), top + 8 + rowHeight * (index / 8));
                BankTag::paint(painter, at, bank.shortName, bankAccent(bank, palette));
                ++index;
            }
        }
        return image;
    }
};

// Writes PNGs into $SCREENSHOTS_DIR when that is set: the window on the sample database with
// a keyboard-focused button (its scroll bar and bank tags in the ledger), the date picker over
// the filter panel, the More menu at the window's right edge, and every bank's tag.
TEST_F(ToolbarScreenshots, BothPalettes)
{
    // Every shipped bank, as the sample database was written for.
    model = std::make_unique<AppModel>(ConfigDocuments::shipped(), preferences.get());
    model->setDatabasePath(DemoDatabase::temporaryCopy());
    loadToEnd();
    SystemDialogs system;
    const QString shots = qEnvironmentVariable("SCREENSHOTS_DIR");
    const auto shootsThePopups = [&](Brightness brightness) {
        const bool dark = brightness == Brightness::dark;
        Appearance::instance().force(brightness);
        const auto save = [&](const QImage &image, const QString &name) {
            if (!shots.isEmpty())
                image.save(
                    QDir(shots).filePath(u"%1-%2.png"_s.arg(name, dark ? u"dark"_s : u"light"_s)));
        };
        RootView root(*model, system);
        root.resize(1240, 760);
        root.show();
        QCoreApplication::processEvents();
        const BarParts bar(root);

        bar.filterButton->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(FocusRing::target(), bar.filterButton);
        save(root.grab().toImage(), u"window-focus-ring"_s);

        QTest::mouseClick(bar.filterButton, Qt::LeftButton);
        FilterPanel *panel = bar.filterPanel();
        ASSERT_NE(panel, nullptr);
        QTest::mouseClick(panel->toggle(FilterPanel::Bound::from), Qt::LeftButton);
        bool pickerShown = false;
        whenThePickerOpens([&](MonthCalendar *calendar) {
            pickerShown = bar.filterPopup->isVisible();
            save(withPopups(root, {bar.filterPopup, calendar->window()}), u"filter-date-picker"_s);
            QTest::keyClick(calendar, Qt::Key_Escape);
        });
        QTest::mouseClick(panel->dateButton(FilterPanel::Bound::from), Qt::LeftButton);
        EXPECT_TRUE(pickerShown);
        QTest::mouseClick(panel->toggle(FilterPanel::Bound::from), Qt::LeftButton);
        bar.filterPopup->hide();

        // Narrow enough to fit the test screen, which would otherwise move the menu itself.
        root.resize(780, 560);
        QCoreApplication::processEvents();
        QTest::mouseClick(bar.moreButton, Qt::LeftButton);
        ASSERT_TRUE(bar.moreMenu->isVisible());
        EXPECT_TRUE(root.geometry().contains(bar.moreMenu->geometry()));
        save(withPopups(root, {bar.moreMenu}), u"more-menu"_s);
        bar.moreMenu->hide();

        save(bankTags(model->config().catalog(), LedgerPalette::of(brightness)), u"bank-tags"_s);
    };
    for (const Brightness brightness : {Brightness::dark, Brightness::light}) {
        SCOPED_TRACE(brightness == Brightness::dark ? "dark" : "light");
        shootsThePopups(brightness);
    }
}
