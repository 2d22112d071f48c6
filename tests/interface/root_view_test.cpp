#include <functional>

#include <gtest/gtest.h>

#include <QDir>
#include <QKeyEvent>
#include <QLayout>
#include <QListView>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "interface/activity_label.h"
#include "interface/inspector.h"
#include "interface/kit/appearance.h"
#include "interface/kit/bar_button.h"
#include "interface/kit/progress_line.h"
#include "interface/ledger_columns.h"
#include "interface/ledger_model.h"
#include "interface/message_list.h"
#include "interface/message_text_view.h"
#include "interface/overview_sidebar.h"
#include "interface/root_view.h"
#include "interface/rule_editor.h"
#include "interface/rules_sheet.h"
#include "interface/status_bar.h"
#include "interface/status_notice.h"
#include "interface/toolbar.h"
#include "root_view_fixture.h"

using namespace korvis;
using namespace korvis::ui;
using namespace korvis::testing;
using namespace Qt::StringLiterals;

namespace {

class RootViewTest : public RootViewFixture
{
protected:
    // Ten CBE messages a minute apart, every other one parsed, newest first in the ledger.
    void loadLedger(int count = 10)
    {
        QList<SmsRow> rows;
        const QDateTime start(QDate(2025, 3, 1), QTime(9, 0));
        for (int index = 0; index < count; ++index)
            rows.append({u"CBE"_s,
                         index % 2 == 0 ? cbeDebitText
                                        : u"CBE notice number %1: branch hours change"_s.arg(index),
                         start.addSecs(60 * index)});
        load(rows);
    }

    // The offscreen platform does not keep a window active across synthetic key events, so
    // each key goes to the window as the active one, as it would on a desktop.
    static void press(QWidget &widget, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QApplication::setActiveWindow(&widget);
        QTest::keyClick(&widget, key, modifiers);
        QCoreApplication::processEvents();
    }

    template<typename Sheet> static Sheet *shownSheet(const RootView &root)
    {
        for (Sheet *sheet : root.findChildren<Sheet *>())
            if (sheet->isVisible())
                return sheet;
        return nullptr;
    }

    QString idAt(const RootView &root, qsizetype visibleIndex) const
    {
        return model->messages().at(root.scope().visibleRows.at(visibleIndex)).id();
    }
};

} // namespace

TEST_F(RootViewTest, ShelfFollowsTheContentWidth)
{
    const auto root = makeRoot();
    const struct
    {
        int width;
        Shelf shelf;
    } cases[] = {{1160, Shelf::wide}, {1159, Shelf::mid}, {900, Shelf::mid}, {899, Shelf::tight}};
    for (const auto &entry : cases) {
        root->resize(entry.width, 600);
        QCoreApplication::processEvents();
        EXPECT_EQ(shelfText(root->shelf()), shelfText(entry.shelf)) << entry.width;
    }
    EXPECT_EQ(shelfText(Shelf::tight), u"Shelf.tight"_s);
}

TEST_F(RootViewTest, InspectorSitsBesideOrFloatsByShelf)
{
    loadLedger();
    const auto root = makeRoot({1240, 700});
    EXPECT_EQ(root->findChild<QWidget *>(u"inspectorFrame"_s)->width(), 372);
    root->resize(1000, 700);
    QCoreApplication::processEvents();
    EXPECT_EQ(root->findChild<QWidget *>(u"inspectorFrame"_s)->width(), 336);
    EXPECT_TRUE(root->findChild<QWidget *>(u"inspectorFrame"_s)->isVisible());

    root->resize(800, 700);
    QCoreApplication::processEvents();
    EXPECT_FALSE(root->findChild<QWidget *>(u"inspectorFrame"_s)->isVisible())
        << "nothing selected on the tight shelf";
    root->select(idAt(*root, 0));
    QCoreApplication::processEvents();
    ASSERT_TRUE(root->findChild<QWidget *>(u"inspectorFrame"_s)->isVisible());
    EXPECT_EQ(root->findChild<QWidget *>(u"inspectorFrame"_s)->width(), 360);
    EXPECT_EQ(root->findChild<QWidget *>(u"inspectorFrame"_s)->geometry().right(),
              root->findChild<MessageList *>()->parentWidget()->width() - 1);

    root->resize(300, 700);
    QCoreApplication::processEvents();
    EXPECT_EQ(root->findChild<QWidget *>(u"inspectorFrame"_s)->width(), 252);

    // Close on the tight shelf clears the selection; the selection survives a shelf change.
    root->resize(1240, 700);
    QCoreApplication::processEvents();
    EXPECT_EQ(root->state().selectedId, idAt(*root, 0));
}

TEST_F(RootViewTest, ArrowsStepOverTheVisibleRows)
{
    loadLedger();
    const auto root = makeRoot();
    const qsizetype last = root->scope().visibleRows.size() - 1;

    press(*root, Qt::Key_Up);
    EXPECT_EQ(root->state().selectedId, idAt(*root, 0)) << "Up with nothing selected";
    press(*root, Qt::Key_Down);
    press(*root, Qt::Key_Down);
    EXPECT_EQ(root->state().selectedId, idAt(*root, 2));
    press(*root, Qt::Key_Up);
    EXPECT_EQ(root->state().selectedId, idAt(*root, 1));

    root->select(idAt(*root, last));
    press(*root, Qt::Key_Down);
    EXPECT_EQ(root->state().selectedId, idAt(*root, last)) << "Down on the last row stays";

    // A selection hidden by the search: Down starts again at the first visible row.
    const QString hidden = idAt(*root, 0); // the newest message is a notice, not a debit
    root->select(hidden);
    root->setQuery(u"debited"_s);
    EXPECT_EQ(root->state().selectedId, hidden) << "the search never clears the selection";
    press(*root, Qt::Key_Down);
    EXPECT_EQ(root->state().selectedId, idAt(*root, 0));

    root->setQuery(u"no such words"_s);
    const std::optional<QString> before = root->state().selectedId;
    press(*root, Qt::Key_Down);
    EXPECT_EQ(root->state().selectedId, before) << "no rows: nothing to step over";
}

// PageDown and PageUp move by the rows the ledger shows at once; Home and End go to the ends,
// with or without a selection, and the row is scrolled into view.
TEST_F(RootViewTest, PageKeysHomeAndEndStepByAPageAndToTheEnds)
{
    loadLedger(60);
    const auto root = makeRoot({1240, 460});
    const qsizetype last = root->scope().visibleRows.size() - 1;
    const int page = root->findChild<MessageList *>()->rowsPerPage();
    ASSERT_GT(page, 1);
    ASSERT_LT(2 * page, last);
    QListView *list = root->findChild<QListView *>(u"ledgerView"_s);

    press(*root, Qt::Key_End);
    EXPECT_EQ(root->state().selectedId, idAt(*root, last)) << "End with nothing selected";
    EXPECT_EQ(list->verticalScrollBar()->value(), list->verticalScrollBar()->maximum());
    press(*root, Qt::Key_Home);
    EXPECT_EQ(root->state().selectedId, idAt(*root, 0));
    EXPECT_EQ(list->verticalScrollBar()->value(), 0);
    press(*root, Qt::Key_PageDown);
    press(*root, Qt::Key_PageDown);
    EXPECT_EQ(root->state().selectedId, idAt(*root, 2 * page));
    press(*root, Qt::Key_PageUp);
    EXPECT_EQ(root->state().selectedId, idAt(*root, page));
    root->select(idAt(*root, last - 1));
    press(*root, Qt::Key_PageDown);
    EXPECT_EQ(root->state().selectedId, idAt(*root, last)) << "a page past the end stops there";
}

TEST_F(RootViewTest, SteppingRevealsTheRowJustEnough)
{
    loadLedger(60);
    const auto root = makeRoot({1240, 460});
    QListView *list = root->findChild<QListView *>(u"ledgerView"_s);
    QScrollBar *scroll = list->verticalScrollBar();
    const int view = list->viewport()->height();
    constexpr int row = ledgerRowHeight;
    ASSERT_LT(view, 60 * row);
    for (int index = 0; index < 40; ++index) {
        press(*root, Qt::Key_Down);
        const int top = index * row;
        EXPECT_GE(top, scroll->value()) << index;
        EXPECT_LE(top + row, scroll->value() + view) << index;
    }
    // The first row that did not fit was scrolled until its bottom met the viewport's.
    const int firstHidden = view / row; // rows 0 … firstHidden-1 fit whole at first
    root->select(std::nullopt);
    scroll->setValue(0);
    for (int index = 0; index <= firstHidden; ++index)
        press(*root, Qt::Key_Down);
    EXPECT_EQ(scroll->value(), (firstHidden + 1) * row - view);

    // Up past the top edge puts the row at the top.
    scroll->setValue(scroll->maximum());
    root->select(idAt(*root, 3));
    press(*root, Qt::Key_Up);
    EXPECT_EQ(scroll->value(), 2 * row);
}

// Rows narrowed anew start at the top, or around the selected row while it is among them, so the
// first matches never wait above the viewport. A narrowing that leaves the rows as they were
// keeps the reader's place.
TEST_F(RootViewTest, NewlyNarrowedRowsShowFromTheirStart)
{
    // Sixty messages in turn: a CBE debit, a Wegagen withdrawal, a CBE notice no rule matches.
    QList<SmsRow> rows;
    const QDateTime start(QDate(2025, 3, 1), QTime(9, 0));
    for (int index = 0; index < 60; ++index) {
        const QString texts[] = {cbeDebitText,
                                 u"ETB 100.00 was withdrawn from account 0131 at Bole ATM."_s,
                                 u"CBE notice number %1: branch hours change"_s.arg(index)};
        rows.append({index % 3 == 1 ? u"Wegagen"_s : u"CBE"_s, texts[index % 3],
                     start.addSecs(60 * index)});
    }
    load(rows);
    const auto root = makeRoot({1240, 460});
    QListView *list = root->findChild<QListView *>(u"ledgerView"_s);
    QScrollBar *scroll = list->verticalScrollBar();

    const struct
    {
        const char *name;
        std::function<void(RootView &)> narrow;
    } cases[] = {
        {"search", [](RootView &view) { view.setQuery(u"withdrawn"_s); }},
        {"lens", [](RootView &view) { view.setLens(Lens::unmatched()); }},
        {"bank", [](RootView &view) { view.setNarrowBankId(2); }},
        {"filter", [](RootView &view) { view.setFilter(ExportFilter{.excluded = {u"CBE"_s}}); }},
    };
    for (const bool withSelection : {false, true}) {
        for (const auto &entry : cases) {
            SCOPED_TRACE(std::string(entry.name) + (withSelection ? " with a selection" : ""));
            root->setQuery({});
            root->setLens(Lens::all());
            root->setNarrowBankId(std::nullopt);
            root->setFilter(ExportFilter{});
            // The nineteenth Wegagen message: low in every narrowed set but the lens's, which
            // leaves it out.
            const QString wegagenId = idAt(*root, 55);
            root->select(withSelection ? std::optional(wegagenId) : std::nullopt);
            scroll->setValue(scroll->maximum());
            EXPECT_GT(scroll->value(), 0);

            entry.narrow(*root);
            const qsizetype selectedRow =
                root->scope().visibleRows.indexOf(root->scope().selectedRow.value_or(-1));
            if (selectedRow < 0) {
                EXPECT_EQ(scroll->value(), 0);
                continue;
            }
            const int top = int(selectedRow) * ledgerRowHeight;
            EXPECT_GE(top, scroll->value());
            EXPECT_LE(top + ledgerRowHeight, scroll->value() + list->viewport()->height());
        }
    }

    // Every message has an "e" in its sender: the rows stay, and so does the offset.
    root->setQuery({});
    root->setLens(Lens::all());
    root->setFilter(ExportFilter{});
    scroll->setValue(200);
    root->setQuery(u"e"_s);
    EXPECT_EQ(scroll->value(), 200);
    root->setSearchOpen(true);
    EXPECT_EQ(scroll->value(), 200);
}

// A new selection repaints only the rows it leaves and reaches. What the window shows is read
// from the screen, which keeps what was painted, rather than from a fresh rendering.
TEST_F(RootViewTest, MovingTheSelectionRepaintsTheRowItLeavesAndTheOneItReaches)
{
    loadLedger();
    const auto root = makeRoot();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
    QWidget *viewport = root->findChild<QListView *>(u"ledgerView"_s)->viewport();
    const auto fillOfRow = [&](int row) {
        QCoreApplication::processEvents();
        const QImage shown = root->screen()->grabWindow(root->winId()).toImage();
        // Right of the marker, left of any text.
        return shown.pixelColor(viewport->mapTo(root.get(), QPoint(6, row * ledgerRowHeight + 3)));
    };
    const LedgerPalette &palette = ledger();

    root->select(idAt(*root, 0));
    EXPECT_EQ(fillOfRow(0), palette.hover);
    root->select(idAt(*root, 2));
    EXPECT_EQ(fillOfRow(0), palette.canvas) << "the row left behind keeps no fill";
    EXPECT_EQ(fillOfRow(2), palette.hover);
    root->select(std::nullopt);
    EXPECT_EQ(fillOfRow(2), palette.canvas);
}

TEST_F(RootViewTest, EscapeClearsTheSelectionAndClosesAnEmptySearch)
{
    loadLedger();
    const auto root = makeRoot({800, 600});
    press(*root, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(root->searchOpen());
    root->select(idAt(*root, 0));
    press(*root, Qt::Key_Escape);
    EXPECT_FALSE(root->searchOpen());
    EXPECT_EQ(root->state().selectedId, std::nullopt);

    press(*root, Qt::Key_F, Qt::ControlModifier);
    root->setQuery(u"debited"_s);
    root->select(idAt(*root, 0));
    press(*root, Qt::Key_Escape);
    EXPECT_TRUE(root->searchOpen()) << "typed text keeps the search box";
    EXPECT_EQ(root->state().query, u"debited"_s);
    EXPECT_EQ(root->state().selectedId, std::nullopt);

    press(*root, Qt::Key_Escape);
    EXPECT_TRUE(root->searchOpen());
}

TEST_F(RootViewTest, StatusBarCountsTheExportScope)
{
    const auto root = makeRoot();
    EXPECT_EQ(root->findChild<StatusBar *>()->countsText(), QString()) << "nothing loaded";
    EXPECT_EQ(root->findChild<StatusBar *>()->findChild<ActivityLabel *>()->text(), u"Idle"_s);

    load({{u"CBE"_s, u"CBE notice: branch hours change"_s}});
    EXPECT_EQ(root->findChild<StatusBar *>()->countsText(), u"0 ready  ·  1 unmatched"_s);
    EXPECT_EQ(root->findChild<StatusBar *>()->findChild<ActivityLabel *>()->text(), u"Ready"_s);

    loadLedger();
    EXPECT_EQ(root->findChild<StatusBar *>()->countsText(), u"5 ready  ·  5 unmatched"_s);
    root->setFilter(ExportFilter{.excluded = {u"CBE"_s}});
    EXPECT_EQ(root->findChild<StatusBar *>()->countsText(), u"0 ready"_s);
    root->setLens(Lens::unmatched());
    root->setFilter(ExportFilter{});
    EXPECT_EQ(root->findChild<StatusBar *>()->countsText(), u"5 ready  ·  5 unmatched"_s)
        << "lens and search do not narrow the counts";
}

TEST_F(RootViewTest, LastExportTimeShowsBeforeAnyLoad)
{
    preferences->setValue(u"korvis.lastExportDate"_s,
                          QDateTime(QDate(2025, 3, 9), QTime(14, 5)).toMSecsSinceEpoch());
    preferences->sync();
    SetUp(); // a new model over the same preferences: a restart
    const auto root = makeRoot();
    EXPECT_EQ(root->findChild<StatusBar *>()->countsText(), u"last export 14:05"_s)
        << "no separator before it";

    load({{u"CBE"_s, cbeDebitText}});
    EXPECT_EQ(root->findChild<StatusBar *>()->countsText(), u"1 ready  ·  last export 14:05"_s);
}

// While an export writes, a busy bar follows its text; once written, and after Copy JSON, a short
// confirmation shows beside the activity and fades. An export that wrote nothing says nothing.
TEST_F(RootViewTest, ExportAndCopyJsonConfirmBesideTheActivity)
{
    loadLedger();
    const auto root = makeRoot({1600, 700});
    StatusBar &status = *root->findChild<StatusBar *>();
    const QString exportFolder = folder.filePath(u"export"_s);
    ASSERT_TRUE(QDir().mkpath(exportFolder));
    model->setExportFolder(exportFolder);
    QSignalSpy finished(model.get(), &AppModel::exportFinished);

    model->exportMessages({}, exportFolder, std::nullopt, std::nullopt);
    status.layout()->activate();
    ASSERT_EQ(status.findChild<ActivityLabel *>()->text(), u"Writing 0 of 5"_s);
    const ProgressLine *bar = status.findChild<ProgressLine *>();
    ASSERT_TRUE(bar->isVisibleTo(&status));
    EXPECT_EQ(bar->share(), std::nullopt) << "busy while nothing is counted";
    // Where the activity's text ends, whatever room its label is given.
    const ActivityLabel &activity = *status.findChild<ActivityLabel *>();
    const int textEnd = activity.x() + activity.sizeHint().width();
    EXPECT_EQ(bar->mapTo(&status, QPoint(0, 0)).x(), textEnd + 8);
    EXPECT_EQ(bar->width(), 80);
    EXPECT_EQ(bar->height(), 2);

    ASSERT_TRUE(finished.wait(10000));
    StatusNotice &notice = *status.notice();
    EXPECT_FALSE(bar->isVisibleTo(&status));
    EXPECT_EQ(notice.text(),
              u"Exported 5 transaction(s) to %1"_s.arg(QDir::toNativeSeparators(exportFolder)));
    status.layout()->activate();
    EXPECT_EQ(notice.x(), activity.x() + activity.sizeHint().width()) << "its gap is its margin";

    root->select(idAt(*root, 1)); // a debit
    BarButton *copy = nullptr;
    for (BarButton *button : root->findChild<Inspector *>()->findChildren<BarButton *>())
        if (button->label() == u"Copy JSON"_s)
            copy = button;
    ASSERT_NE(copy, nullptr);
    const StatusNotice::Timing quick{.holdMs = 20, .fadeMs = 20};
    notice.setTiming(quick);
    copy->click();
    EXPECT_EQ(notice.text(), u"Copied"_s);
    EXPECT_TRUE(QTest::qWaitFor([&] { return notice.text().isEmpty(); },
                                quick.holdMs + quick.fadeMs + 2000))
        << "it fades";

    // Nothing to write, and a folder that is a file: no confirmation.
    model->exportMessages({u"CBE"_s}, exportFolder, std::nullopt, std::nullopt);
    const QString notAFolder = folder.filePath(u"prefs.ini"_s);
    model->setExportFolder(notAFolder);
    model->exportMessages({}, notAFolder, std::nullopt, std::nullopt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.size() == 3; }, 10000));
    EXPECT_TRUE(std::holds_alternative<FailedActivity>(model->activity()));
    EXPECT_EQ(notice.text(), QString());
}

TEST_F(RootViewTest, BankLensDropsTheBankChoiceAndStatusLensKeepsIt)
{
    loadLedger();
    const auto root = makeRoot();
    root->setNarrowBankId(1);
    root->setLens(Lens::unmatched());
    EXPECT_EQ(root->state().narrowBankId, 1);
    root->setLens(Lens::bank(1));
    EXPECT_EQ(root->state().narrowBankId, std::nullopt);
}

// What the model does is told piece by piece: a line in the log is not a new list of messages,
// so the ledger keeps its rows and the inspector its widgets.
TEST_F(RootViewTest, ALogLineNeitherResetsTheLedgerNorRebuildsTheInspector)
{
    loadLedger();
    const auto root = makeRoot();
    root->select(idAt(*root, 0));
    QCoreApplication::processEvents();
    const LedgerModel *rows = root->findChild<MessageList *>()->findChild<LedgerModel *>();
    QSignalSpy resets(rows, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(rows, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(rows, &QAbstractItemModel::rowsRemoved);
    const QPointer<MessageTextView> text =
        root->findChild<Inspector *>()->findChild<MessageTextView *>(u"messageText"_s);
    const QList<QWidget *> widgets = root->findChild<Inspector *>()->findChildren<QWidget *>();
    ASSERT_FALSE(text.isNull());

    model->log(u"Send to phone: serving 5 message(s) on 192.168.1.20:4433."_s);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_EQ(resets.size(), 0);
    EXPECT_EQ(inserted.size(), 0);
    EXPECT_EQ(removed.size(), 0);
    EXPECT_EQ(root->findChild<Inspector *>()->findChild<MessageTextView *>(u"messageText"_s),
              text.data());
    EXPECT_EQ(root->findChild<Inspector *>()->findChildren<QWidget *>(), widgets);

    // A new list of messages is what resets the ledger.
    loadLedger(4);
    EXPECT_EQ(resets.size(), 1);
}

// The sidebar's Rules button and the inspector's "Draft a rule…" ask the root view, which opens
// their sheets itself: with the toolbar gone, a request that went through it would go nowhere.
TEST_F(RootViewTest, TheSidebarAndTheInspectorOpenTheirSheetsWithoutTheToolbar)
{
    loadLedger(2);
    const auto root = makeRoot();
    delete root->findChild<Toolbar *>();
    emit root->findChild<OverviewSidebar *>()->rulesRequested();
    RulesSheet *rules = shownSheet<RulesSheet>(*root);
    ASSERT_NE(rules, nullptr);
    rules->close();

    emit root->findChild<Inspector *>()->draftRuleRequested(u"CBE notice number 1"_s, 1);
    RuleEditor *editor = shownSheet<RuleEditor>(*root);
    ASSERT_NE(editor, nullptr);
    const auto *text = editor->findChild<MessageTextView *>(u"messageText"_s);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), u"CBE notice number 1"_s);
    EXPECT_EQ(editor->draft().rule.bankId, 1);
    editor->close();
}
