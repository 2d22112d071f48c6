/*
 * Draws panes over sample or hand-written data, checks them in the dark and light palettes, and
 * saves pictures when a folder is given. A test fills the fixture's model first, builds its view
 * over that model, then hands the view to inBothPalettes, which forces a palette, lets pending
 * events run, calls the test's check and then grabs the picture. The export test loops over the
 * palettes itself, because it needs two pictures in each: one while the export waits and one after
 * it.
 */
#include <functional>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QThreadPool>

#include "app/demo_database.h"
#include "interface/activity_label.h"
#include "interface/field_cell.h"
#include "interface/inspector.h"
#include "interface/kit/filter_chip.h"
#include "interface/kit/focus_ring.h"
#include "interface/kit/format.h"
#include "interface/kit/progress_line.h"
#include "interface/logs_dialog.h"
#include "interface/message_list.h"
#include "interface/message_text_view.h"
#include "interface/native_dialogs.h"
#include "interface/overview_sidebar.h"
#include "interface/root_view.h"
#include "interface/status_bar.h"
#include "interface/status_notice.h"
#include "interface/toolbar.h"
#include "interface/window_metrics.h"
#include "view_fixture.h"

using namespace korvis;
using namespace korvis::ui;
using namespace Qt::StringLiterals;
using korvis::testing::SmsRow;

namespace {

// The panes where their details show, in both palettes: each is checked as it is drawn in each,
// and written as a PNG into $SCREENSHOTS_DIR when that is set.
class PanesScreenshots : public korvis::testing::ViewFixture
{
protected:
    // The forced palette lives in a shared instance and would outlast the test, so the next one in
    // the process would start in it.
    void TearDown() override { Appearance::instance().force(Brightness::light); }

    // The shipped configuration over the sample database, as `make demo` shows it.
    void loadDemo()
    {
        // This replaces the fixture's model and destroys the old one, so a view that holds a
        // reference to the model has to be built after loadDemo.
        model = std::make_unique<AppModel>(ConfigDocuments::shipped(), preferences.get());
        model->setDatabasePath(DemoDatabase::temporaryCopy());
        loadToEnd();
        ASSERT_FALSE(model->messages().isEmpty());
    }

    static void settle()
    {
        // Handling events can queue deleteLater calls. Without an event loop running,
        // processEvents leaves those pending, so they are sent by hand afterwards; otherwise
        // findChildren could still return widgets that a view has replaced.
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Runs `check` with `view` drawn in each palette, then saves it as name-dark.png and
    // name-light.png.
    static void inBothPalettes(QWidget &view, const QString &name,
                               const std::function<void(const LedgerPalette &)> &check)
    {
        const QString shots = qEnvironmentVariable("SCREENSHOTS_DIR");
        for (const Brightness brightness : {Brightness::dark, Brightness::light}) {
            const bool dark = brightness == Brightness::dark;
            SCOPED_TRACE(dark ? "dark" : "light");
            Appearance::instance().force(brightness);
            settle();
            // A failed ASSERT inside the check returns from the check alone, so the picture is
            // still saved.
            check(LedgerPalette::of(brightness));
            if (!shots.isEmpty())
                view.grab().save(
                    QDir(shots).filePath(u"%1-%2.png"_s.arg(name, dark ? u"dark"_s : u"light"_s)));
        }
    }
};

TEST_F(PanesScreenshots, ActivitySheetWithTwentyEntries)
{
    const QStringList lines{
        u"Scanning chat.db…"_s,
        u"Parsing 2271 message(s)…"_s,
        u"Loaded 2271: 1930 parsed, 212 unmatched, 129 non-bank."_s,
        u"Writing 1930 transaction(s) to /Users/me/Library/Mobile Documents/com~apple~CloudDocs/"
        u"Korvis…"_s,
        u"Exported 1930 transaction(s) → transactions.txt and 212 unmatched → "
        u"failed_parsings.txt. Pick the file(s) in Korvis’ “Import from backup” screen on your "
        u"iPhone."_s,
    };
    // The five texts repeat four times. The warn test comes first: entries 3, 10 and 17 are
    // warnings, entry 8 is an error, and 17, which meets both conditions, stays a warning.
    for (int index = 0; index < 20; ++index)
        model->log(lines[index % lines.size()], index % 7 == 3   ? LogLevel::warn
                                                : index % 9 == 8 ? LogLevel::error
                                                                 : LogLevel::info);
    LogsDialog sheet(*model);
    sheet.show();
    inBothPalettes(sheet, u"activity-sheet-twenty"_s, [&](const LedgerPalette &) {
        ASSERT_EQ(sheet.rows().size(), 20);
        // One-line entries are as tall as each other.
        int oneLine = 0;
        for (const LogRow *row : sheet.rows()) {
            // The three short texts have at most 54 characters and count as one line; the two long
            // ones may wrap and are skipped. That leaves twelve rows to compare, among them the
            // warnings 10 and 17.
            if (row->message().size() > 60)
                continue;
            if (oneLine == 0)
                oneLine = row->height();
            EXPECT_EQ(row->height(), oneLine) << row->message().toStdString();
        }
    });
}

TEST_F(PanesScreenshots, InspectorAtMidAndTightWidthsWithALongReference)
{
    loadDemo();
    // The parsed message with the longest reference.
    const ScannedMessage *longest = nullptr;
    // The transaction and its reference are tested before they are read, and the strict comparison
    // keeps the first of equally long references. The pointer is used after the loop, so the model
    // must not be reloaded in this test.
    for (const ScannedMessage &message : model->messages())
        if (message.transaction && message.transaction->reference
            && (!longest
                || message.transaction->reference->size()
                       > longest->transaction->reference->size()))
            longest = &message;
    ASSERT_NE(longest, nullptr);
    // Guards the sample data: with a short reference the one-line check below would pass without
    // proving much.
    ASSERT_GE(longest->transaction->reference->size(), 24);

    // 336 is the inspector width that root_view_test expects in a window 1000 wide; 300 lies
    // between the 360 and 252 it expects in windows 800 and 300 wide.
    for (const auto &[width, name] : {std::pair(336, u"mid"_s), std::pair(300, u"tight"_s)}) {
        Inspector inspector(*model);
        inspector.resize(width, 860);
        inspector.setMessage(*longest, name == u"tight"_s);
        inspector.show();
        inBothPalettes(inspector, u"inspector-%1"_s.arg(name), [&](const LedgerPalette &) {
            for (const FieldCell *cell : inspector.findChildren<FieldCell *>()) {
                const SelectableText &value = *cell->findChild<SelectableText *>(u"value"_s);
                // Values of several words may wrap; a single token has to stay whole on one line
                // even at 300.
                if (value.isOneToken()) {
                    EXPECT_EQ(value.document()->firstBlock().layout()->lineCount(), 1)
                        << cell->label().toStdString();
                }
            }
        });
    }
}

TEST_F(PanesScreenshots, SidebarWithLargeSums)
{
    // One credit and one withdrawal, so each total equals the sum in a single message; the notice
    // carries no sum.
    load({{u"CBE"_s, u"Dear Abebe your Account 1*****1234 has been credited with ETB "
                     u"1,828,630,301.11 from Kebede Alemu."_s},
          {u"Wegagen"_s, u"ETB 987,654,321.09 was withdrawn from account 0131 at Bole ATM."_s},
          {u"CBE"_s, u"CBE notice: branch hours change"_s}});
    OverviewSidebar sidebar(*model);
    sidebar.resize(window_metrics::sidebarWidth, 400);
    sidebar.show();
    inBothPalettes(sidebar, u"sidebar-large-sums"_s, [&](const LedgerPalette &palette) {
        // The table is built inside the check because the expected colors differ between the two
        // passes.
        for (const auto &[label, sum, color] :
             {std::tuple(u"Paid"_s, 987654321.09, palette.negative),
              std::tuple(u"Received"_s, 1828630301.11, palette.positive)}) {
            QLabel *amount = nullptr;
            // The label is found by its formatted text, so a sum shown in any other form leaves
            // amount null and fails the assertion below.
            for (QLabel *shown : sidebar.findChildren<QLabel *>())
                if (shown->text() == Format::amount(sum))
                    amount = shown;
            ASSERT_NE(amount, nullptr) << label.toStdString();
            EXPECT_EQ(amount->palette().color(QPalette::WindowText), color);
        }
    });
}

TEST_F(PanesScreenshots, LedgerColumns)
{
    loadDemo();
    MessageList list(*model);
    QList<qsizetype> rows;
    for (qsizetype index = 0; index < 24; ++index)
        rows.append(index);
    list.setRows(rows, model->messages().at(2).id(), true);
    // 24 rows of 34 take 816, and 27 more are left for the rest of the list, 843 in all.
    list.resize(760, 26 + 1 + 24 * 34);
    list.show();
    inBothPalettes(list, u"ledger-columns"_s, [&](const LedgerPalette &palette) {
        EXPECT_EQ(list.columns(), LedgerColumns::of(true, 760));
        const QImage rowsImage =
            list.findChild<QListView *>(u"ledgerView"_s)->viewport()->grab().toImage();
        // Row 2 spans y 68 to 101 while the list is unscrolled, so the probe at y 71 falls just
        // inside its top, and x 6 keeps it left of the text.
        EXPECT_EQ(rowsImage.pixelColor(6, 2 * 34 + 3), palette.hover) << "the selected row";
    });
}

// A rule chosen in the rules sheet, named on the chip beside the title, with the keyboard on
// the chip's ×.
TEST_F(PanesScreenshots, ToolbarWithARulesChipAndItsCrossFocused)
{
    loadDemo();
    RootView root(*model, NativeDialogs::system());
    root.resize(window_metrics::defaultSize);
    root.show();
    // setFocus gives a widget the keyboard focus only in the active window, so the root is made
    // active before the chip's button asks for it.
    QApplication::setActiveWindow(&root);
    const ScannedMessage *parsed = nullptr;
    for (const ScannedMessage &message : model->messages())
        if (!parsed && message.status == MatchStatus::matched)
            parsed = &message;
    ASSERT_NE(parsed, nullptr);
    root.setLens(Lens::rule(parsed->ruleIndex, {}));
    auto *chip = root.findChild<FilterChip *>(u"lensChip"_s);
    ASSERT_TRUE(chip->isVisible());
    chip->removeButton()->setFocus(Qt::TabFocusReason);
    auto *toolbar = root.findChild<Toolbar *>();
    inBothPalettes(*toolbar, u"toolbar-rule-chip-focused"_s, [&](const LedgerPalette &) {
        EXPECT_EQ(FocusRing::target(), chip->removeButton());
        EXPECT_EQ(chip->shownText(), chip->text()) << "the wide shelf has room for the name";
    });
}

TEST_F(PanesScreenshots, StatusBarDuringAnExportAndAfter)
{
    loadDemo();
    const QString exportFolder = folder.filePath(u"Korvis export"_s);
    ASSERT_TRUE(QDir().mkpath(exportFolder));
    model->setExportFolder(exportFolder);
    StatusBar status(*model);
    status.resize(900, 26);
    status.setCounts(1930, 212);
    status.show();
    QSignalSpy finished(model.get(), &AppModel::exportFinished);
    const QString shots = qEnvironmentVariable("SCREENSHOTS_DIR");
    const auto save = [&](const QString &name) {
        if (!shots.isEmpty())
            status.grab().save(QDir(shots).filePath(name + u".png"_s));
    };
    // The workers' pool held by one task that waits, so the export waits with it, busy, while
    // its bar moves along for the picture.
    QThreadPool &pool = *QThreadPool::globalInstance();
    const int threads = pool.maxThreadCount();
    // With a single thread, the waiting task started first keeps the export queued behind it. The
    // limit belongs to the whole process, so the old count is put back after the loop.
    pool.setMaxThreadCount(1);
    for (const Brightness brightness : {Brightness::dark, Brightness::light}) {
        const QString suffix = brightness == Brightness::dark ? u"dark"_s : u"light"_s;
        SCOPED_TRACE(suffix.toStdString());
        Appearance::instance().force(brightness);
        // Starts with nothing to acquire, so the task blocks until release. The task holds a
        // reference to it, and release comes before both ways out of the loop body.
        QSemaphore hold;
        pool.start([&hold] { hold.acquire(); });
        model->exportMessages({}, exportFolder, std::nullopt, std::nullopt);
        QTest::qWait(400);
        EXPECT_TRUE(status.findChild<ProgressLine *>()->isVisible());
        EXPECT_EQ(status.findChild<ProgressLine *>()->share(), std::nullopt);
        // This matters in the light pass, where the dark pass has already left a notice.
        EXPECT_EQ(status.notice()->text(), QString()) << "the last export's notice made way";
        save(u"status-bar-exporting-"_s + suffix);

        hold.release();
        // Waiting this way runs events, which lets the finished signal arrive. A timeout breaks
        // out instead of asserting, because a return here would skip restoring the thread count.
        if (!QTest::qWaitFor([&] { return finished.size() > 0; }, 20000)) {
            // The next palette's export would wait behind this one.
            ADD_FAILURE() << "the export did not finish";
            break;
        }
        // Without this, the signal from the dark pass would end the light pass's wait at once.
        finished.clear();
        settle();
        EXPECT_FALSE(status.findChild<ProgressLine *>()->isVisible());
        EXPECT_FALSE(status.notice()->text().isEmpty());
        save(u"status-bar-exported-"_s + suffix);
    }
    pool.setMaxThreadCount(threads);
}

} // namespace
