/*
 * Drives the settings sheet, the activity sheet, the filter panel and the backup sheet as real
 * widgets over an AppModel, then compares what they show with expected texts, colours and sizes. A
 * test prepares the model or the fake dialogs, opens a view, clicks or logs, and then reads the
 * view back. Reads that depend on rebuilt content come after settle(), which runs pending events
 * and removes replaced widgets; without it a search could still find the old ones. The brightness
 * is shared by the whole process through Appearance, so the tests that switch it go to dark first
 * and end on light.
 */
#include <algorithm>
#include <memory>

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>

#include "../support/held_unlock.h"
#include "app/demo_database.h"
#include "backup_fixture.h"
#include "fake_dialogs.h"
#include "interface/backup_row.h"
#include "interface/backup_sheet.h"
#include "interface/check_mark.h"
#include "interface/filter_panel.h"
#include "interface/kit/bar_button.h"
#include "interface/kit/empty_pane.h"
#include "interface/kit/format.h"
#include "interface/kit/paragraph_label.h"
#include "interface/kit/progress_line.h"
#include "interface/kit/sheet_frame.h"
#include "interface/kit/text_styles.h"
#include "interface/logs_dialog.h"
#include "interface/settings_dialog.h"
#include "view_fixture.h"

using namespace korvis;
using namespace korvis::ui;
using namespace Qt::StringLiterals;
using korvis::backup::DeviceBackup;
using korvis::testing::FakeDialogs;
using korvis::testing::HeldUnlock;
using korvis::testing::SmsRow;

namespace korvis::ui {

// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of
// SettingsDialog and not in the unnamed one below. A failed comparison of statistics then prints
// lines such as "Rules 40 #rrggbb" instead of raw bytes.
void PrintTo(const SettingsDialog::Statistic &line, std::ostream *out)
{
    *out << line.label.toStdString() << " " << line.value.toStdString() << " "
         << line.valueColor.name().toStdString();
}

} // namespace korvis::ui

namespace {

// Compared whole with the text the sheet shows, so a change of wording there has to be made here
// too. The adjacent pieces join into one UTF-16 literal; the u prefix and the _s suffix each need
// to be written once.
const QString notSetText = u"Not set. Pick the folder you sync to your iPhone, or any folder you "
                           "will copy the files out of."_s;
// Has to equal a caption's paragraph to the character, including the typographic quotes,
// apostrophes and the dash.
const QString exportAdvice =
    u"To bring messages into Korvis, use Send to phone — it skips anything the phone already "
    "has. Export writes transactions.txt and failed_parsings.txt for Korvis’ “Import from "
    "backup” screen instead; pick them there. Don’t drop them into the Korvis folder in Files: "
    "Korvis reads every text file there as one message."_s;
// The note expected when no rule fails to compile.
const QString rulesFine = u"Loaded from the Korvis parsing config. To read a newer one, start "
                          "Korvis Export with --config and the folder that holds it."_s;
// The note expected as soon as at least one rule fails to compile.
const QString rulesBroken = u"Rules that will not compile are skipped, so anything they used to "
                            "catch now reads as unmatched. A newer parsing config may mend them: "
                            "start Korvis Export with --config and its folder."_s;

// Lets deleteLater() of replaced content happen, as the event loop would.
void settle()
{
    // Pending events go first, since their handlers may themselves call deleteLater(). Deferred
    // deletions then need the explicit call: no event loop is running in a test, and
    // processEvents() alone leaves them waiting. The null receiver means the deletions of every
    // object.
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Tests of the settings sheet over the fixture's model, whose preferences file lets them look at
// what a restart would find.
class SettingsSheet : public korvis::testing::ViewFixture
{
protected:
    // Null while it does not show, as while no folder is set.
    static BarButton *forgetButton(const SettingsDialog &dialog)
    {
        // isVisibleTo() asks whether the button would show if the dialog did, so this also works
        // on dialogs that were built but not shown, as in the cancelling and restart tests.
        auto *button = dialog.findChild<BarButton *>(u"forgetButton"_s);
        return button && button->isVisibleTo(&dialog) ? button : nullptr;
    }

    // A model over the same preferences file, as after a restart of the program.
    std::unique_ptr<AppModel> restarted(std::unique_ptr<QSettings> &store) const
    {
        // The model gets a bare pointer to the store, so the store has to outlive it. That is why
        // the caller owns it and declares it before the model: locals are destroyed in reverse
        // order.
        store = std::make_unique<QSettings>(preferences->fileName(), QSettings::IniFormat);
        return std::make_unique<AppModel>(korvis::testing::testConfiguration(), store.get());
    }

    // The sheet and the test share this one object: answers set here after the dialog was built
    // still reach it, and folderQuestions counts how often it asked. Being a fixture member, it
    // outlives the dialogs local to a test.
    FakeDialogs dialogs;
};

// Walks the whole way from no folder to a chosen one: the answer must reach the model, the shown
// text and the Forget button without the sheet being reopened.
TEST_F(SettingsSheet, AChosenFolderShowsAtOnceWithForget)
{
    SettingsDialog dialog(*model, dialogs);
    dialog.show();
    EXPECT_EQ(dialog.folderText(), notSetText);
    EXPECT_EQ(forgetButton(dialog), nullptr);
    // The advice is looked for by its text among all captions, so its place in the sheet may
    // change, but one caption has to match it whole.
    bool advised = false;
    for (const ParagraphLabel *caption : dialog.findChildren<ParagraphLabel *>())
        advised = advised || caption->paragraph() == exportAdvice;
    EXPECT_TRUE(advised);

    const QString chosen = u"/Users/me/Library/Mobile Documents/com~apple~CloudDocs/Korvis"_s;
    dialogs.folderAnswers = {chosen};
    dialog.findChild<BarButton *>(u"chooseFolderButton"_s)->click();
    settle();

    EXPECT_EQ(dialogs.folderQuestions, 1);
    EXPECT_EQ(model->exportFolder(), chosen);
    EXPECT_EQ(dialog.folderText(), chosen);
    ASSERT_NE(forgetButton(dialog), nullptr);
    // Asks more than forgetButton() does: the button must really be on screen, not merely be due
    // to show with its dialog.
    EXPECT_TRUE(forgetButton(dialog)->isVisible());
}

// The sheet is tall enough for its two groups with a folder chosen, the longer state: nothing
// of it hides below a scroll.
TEST_F(SettingsSheet, ItsLinesFitWithoutScrolling)
{
    model->setExportFolder(u"/Users/me/Library/Mobile Documents/com~apple~CloudDocs/Korvis"_s);
    SettingsDialog dialog(*model, dialogs);
    dialog.show();
    settle();
    // A scroll bar with a maximum of 0 has no range, which means that the content is no taller
    // than the area showing it.
    EXPECT_EQ(dialog.findChild<QScrollArea *>()->verticalScrollBar()->maximum(), 0);
}

// Choosing or forgetting the folder from further down the sheet brings its group's heading back
// into view above the folder.
TEST_F(SettingsSheet, AFolderChangeShowsTheGroupHeading)
{
    SettingsDialog dialog(*model, dialogs);
    // Shorter than the sheet is, as larger type or a long folder would make its content.
    dialog.frame()->setFixedHeight(320);
    dialog.show();
    settle();
    // The heading is found by its text, and the pointer is kept across both folder changes, so the
    // test relies on this label staying the same object while the lines below it change.
    const QLabel *heading = nullptr;
    for (const QLabel *label : dialog.findChildren<QLabel *>())
        if (label->text() == u"EXPORT DESTINATION"_s)
            heading = label;
    ASSERT_NE(heading, nullptr);
    QScrollBar *scroll = dialog.findChild<QScrollArea *>()->verticalScrollBar();
    // Guards the set-up: with less range than this, scrolling to the end could leave the heading
    // in view and the later checks would prove nothing.
    ASSERT_GT(scroll->maximum(), heading->height()) << "the sheet's content must scroll";
    const auto headingShowsWhole = [&] {
        // visibleRegion() is clipped by the scroll area, so a heading that is cut off even by one
        // row of pixels gives a smaller rectangle than its own and does not count as whole.
        return heading->visibleRegion().boundingRect() == heading->rect();
    };

    dialogs.folderAnswers = {u"/Users/me/Library/Mobile Documents/com~apple~CloudDocs/Korvis"_s};
    scroll->setValue(scroll->maximum());
    // Shows that the heading was out of view before the click, so that seeing it afterwards is the
    // work of the folder change.
    ASSERT_FALSE(headingShowsWhole());
    dialog.findChild<BarButton *>(u"chooseFolderButton"_s)->click();
    settle();
    EXPECT_TRUE(headingShowsWhole());

    // Choosing has just brought the heading back, so the sheet is scrolled down again to give
    // Forget the same starting point.
    scroll->setValue(scroll->maximum());
    ASSERT_NE(forgetButton(dialog), nullptr);
    forgetButton(dialog)->click();
    settle();
    EXPECT_TRUE(headingShowsWhole());
}

// Looks at the stored preference twice through a second model, once after choosing and once after
// forgetting, since a sheet that shows the right text could still have left the file unchanged.
TEST_F(SettingsSheet, ForgetReturnsToNotSetAndAfterARestartNoFolderIsKnown)
{
    dialogs.folderAnswers = {u"/Volumes/Sync/Korvis"_s};
    SettingsDialog dialog(*model, dialogs);
    dialog.show();
    dialog.findChild<BarButton *>(u"chooseFolderButton"_s)->click();
    settle();
    {
        // The block closes this second store before Forget is clicked. The model made from it
        // lasts just for the one statement, so it is gone before its store.
        std::unique_ptr<QSettings> store;
        EXPECT_EQ(restarted(store)->exportFolder(), u"/Volumes/Sync/Korvis"_s);
    }

    ASSERT_NE(forgetButton(dialog), nullptr);
    forgetButton(dialog)->click();
    settle();
    EXPECT_EQ(dialog.folderText(), notSetText);
    EXPECT_EQ(forgetButton(dialog), nullptr);

    // Declared before the model that uses it, so that it is destroyed after it.
    std::unique_ptr<QSettings> store;
    const std::unique_ptr<AppModel> again = restarted(store);
    EXPECT_EQ(again->exportFolder(), std::nullopt);
    SettingsDialog reopened(*again, dialogs);
    EXPECT_EQ(reopened.folderText(), notSetText);
    // This dialog is not shown, which forgetButton() allows for; a plain isVisible() would be
    // false here whatever the sheet contains.
    EXPECT_EQ(forgetButton(reopened), nullptr);
}

// With no answer queued in folderAnswers the fake chooser stands for one that was cancelled.
// Model, sheet and stored preference must then all be as before, both with and without a folder to
// begin with.
TEST_F(SettingsSheet, CancellingTheFolderChooserChangesNothing)
{
    for (const std::optional<QString> &stored :
         {std::optional<QString>(), std::optional(u"/tmp/out"_s)}) {
        SCOPED_TRACE(stored.value_or(u"no folder"_s).toStdString());
        model->setExportFolder(stored);
        SettingsDialog dialog(*model, dialogs);
        // Both rounds use the same fake dialogs, so the count goes on from round to round: 0 to 1
        // in the first, 1 to 2 in the second. Comparing with the count before the click keeps the
        // rounds independent.
        const int asked = dialogs.folderQuestions;
        dialog.findChild<BarButton *>(u"chooseFolderButton"_s)->click();
        settle();
        EXPECT_EQ(dialogs.folderQuestions, asked + 1);
        EXPECT_EQ(model->exportFolder(), stored);
        // An empty optional must read as the "not set" text, a stored folder as its own path; the
        // Forget button is expected in the second case alone.
        EXPECT_EQ(dialog.folderText(), stored.value_or(notSetText));
        EXPECT_EQ(forgetButton(dialog) != nullptr, stored.has_value());
        std::unique_ptr<QSettings> store;
        EXPECT_EQ(restarted(store)->exportFolder(), stored);
    }
}

// A configuration of `banks` banks and `rules` rules, of which the first `broken` do not compile.
ConfigDocuments configWith(int banks, int rules, int broken)
{
    // Both documents are built as JSON text. Bank 2, for instance, becomes {"id": 2, "shortName":
    // "B2", "codes": ["B2"]}, as arg() fills each %1 with the same number. Every rule names bank
    // 1, so at least one bank is needed for the rules to have theirs.
    QStringList bankTexts, ruleTexts;
    for (int id = 1; id <= banks; ++id)
        bankTexts.append(u"{\"id\": %1, \"shortName\": \"B%1\", \"codes\": [\"B%1\"]}"_s.arg(id));
    for (int index = 0; index < rules; ++index) {
        // A broken rule lacks the closing parenthesis of its group. The backslashes pass through
        // two readers: four in the source are two in the JSON text and one in the pattern, so
        // index 2 with two broken rules gives paid (?<amount>\d+) n2. The number at the end keeps
        // the working patterns distinct.
        const QString regex = index < broken ? u"paid (?<amount>\\\\d+"_s
                                             : u"paid (?<amount>\\\\d+) n%1"_s.arg(index);
        ruleTexts.append(u"{\"bankId\": 1, \"type\": \"DEBIT\", \"regex\": \"%1\"}"_s.arg(regex));
    }
    return {u"["_s + bankTexts.join(u", "_s) + u"]"_s, u"["_s + ruleTexts.join(u", "_s) + u"]"_s};
}

// The rule count includes the broken ones: with 2 of 40 failing, the sheet still says 40 rules and
// adds a third line for the 2. With none failing that line is left out, not shown as 0, and the
// note changes as well.
TEST_F(SettingsSheet, ParsingRulesCountRulesBanksAndTheOnesThatFailedToCompile)
{
    // Taken from the appearance in force now, so the expected colours follow whatever palette the
    // sheet is built with.
    const LedgerPalette &palette = ledger();
    using Line = SettingsDialog::Statistic;
    const struct
    {
        int broken;
        QList<Line> lines;
        QString note;
    } cases[] = {
        {2,
         {{u"Rules"_s, u"40"_s, palette.ink},
          {u"Banks"_s, u"3"_s, palette.ink},
          {u"Failed to compile"_s, u"2"_s, palette.caution}},
         rulesBroken},
        {0, {{u"Rules"_s, u"40"_s, palette.ink}, {u"Banks"_s, u"3"_s, palette.ink}}, rulesFine},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.broken);
        AppModel rulesModel(configWith(3, 40, entry.broken), preferences.get());
        // Confirms that the generated configuration breaks exactly as many patterns as intended
        // before the sheet's own figures are judged.
        EXPECT_EQ(rulesModel.config().brokenPatterns().size(), size_t(entry.broken));
        SettingsDialog dialog(rulesModel, dialogs);
        EXPECT_EQ(dialog.statistics(), entry.lines);
        EXPECT_EQ(dialog.rulesNote(), entry.note);
    }
}

// Tests of the activity sheet, which is read through the messages of its rows.
class ActivitySheet : public korvis::testing::ViewFixture
{
protected:
    // The messages from the top row down, which is newest first.
    static QStringList shownLines(const LogsDialog &dialog)
    {
        QStringList lines;
        for (const LogRow *row : dialog.rows())
            lines.append(row->message());
        return lines;
    }
};

TEST_F(ActivitySheet, AnEmptyLogExplainsItselfUntilTheFirstLine)
{
    LogsDialog dialog(*model);
    dialog.show();
    ASSERT_NE(dialog.findChild<EmptyPane *>(u"nothingLogged"_s), nullptr);
    EXPECT_EQ(dialog.findChild<EmptyPane *>(u"nothingLogged"_s)->title(), u"Nothing logged yet"_s);
    EXPECT_EQ(dialog.findChild<EmptyPane *>(u"nothingLogged"_s)->body(),
              u"Reads, parses, and exports show up here as they happen."_s);
    EXPECT_TRUE(dialog.rows().isEmpty());

    // The sheet is already open, so it has to take the line from the model by itself. settle()
    // comes before the search because findChild() would still find a placeholder that is waiting
    // for its deletion.
    model->log(u"Scanning chat.db…"_s);
    settle();
    EXPECT_EQ(dialog.findChild<EmptyPane *>(u"nothingLogged"_s), nullptr);
    EXPECT_EQ(shownLines(dialog), QStringList{u"Scanning chat.db…"_s});
    EXPECT_TRUE(dialog.rows()[0]->isVisible());
}

TEST_F(ActivitySheet, OpenedBeforeALoadFillsFromTheTopWhileTheLoadRuns)
{
    LogsDialog dialog(*model);
    dialog.show();
    QList<QStringList> seen{shownLines(dialog)};
    // Slots run in the order they were connected. This one is connected after the dialog was
    // built, so that the dialog has the new row in place when the snapshot is taken. Signals that
    // leave the list as it was add nothing to it.
    QObject::connect(model.get(), &AppModel::logged, [&] {
        const QStringList lines = shownLines(dialog);
        if (lines != seen.last())
            seen.append(lines);
    });

    load({{u"CBE"_s, u"Your account has been debited with ETB 100.00."_s},
          {u"Awash"_s, u"Your account has been credited with ETB 250.00."_s}});

    const QString scanning = u"Scanning chat.db…"_s;
    const QString parsing = u"Parsing 2 message(s)…"_s;
    // Four snapshots: the empty list, then one for each line the load logs. A sheet that caught up
    // when the load was over would give fewer.
    ASSERT_EQ(seen.size(), 4);
    EXPECT_TRUE(seen[0].isEmpty());
    EXPECT_EQ(seen[1], QStringList{scanning});
    EXPECT_EQ(seen[2], (QStringList{parsing, scanning}));
    ASSERT_EQ(seen[3].size(), 3);
    EXPECT_TRUE(seen[3][0].startsWith(u"Loaded 2:"_s)) << seen[3][0].toStdString();
    // Below its new top line the last snapshot must equal the one before it: lines are added
    // above, and older ones stay as they were.
    EXPECT_EQ(seen[3].mid(1), seen[2]);
}

// The lines are logged before the sheet opens, so the rows here are those made on opening.
TEST_F(ActivitySheet, EachRowShowsItsClockTimeAndAMarkInTheColourOfItsLevel)
{
    const LedgerPalette &palette = ledger();
    const struct
    {
        LogLevel level;
        QString message;
        QColor mark;
    } cases[] = {
        {LogLevel::info, u"Loaded 2: 1 parsed, 1 unmatched, 0 non-bank."_s, palette.inkMuted},
        {LogLevel::warn, u"No messages match the current filters."_s, palette.caution},
        {LogLevel::error, u"Export failed: the disk is full"_s, palette.negative},
    };
    for (const auto &entry : cases)
        model->log(entry.message, entry.level);

    LogsDialog dialog(*model);
    const QList<LogEntry> entries = model->logs();
    ASSERT_EQ(dialog.rows().size(), 3);
    for (qsizetype index = 0; index < 3; ++index) {
        // Row 0 is compared with case 2, the error, and row 2 with case 0, the information line.
        const auto &expected = cases[2 - index]; // newest first
        const LogRow *row = dialog.rows()[index];
        EXPECT_EQ(row->message(), expected.message);
        EXPECT_EQ(row->markColor(), expected.mark) << expected.message.toStdString();
        // The model's own list is used with the same index as the rows, not the reversed one,
        // since it runs newest first as well.
        EXPECT_EQ(row->time(), Format::clockTime(entries[index].time));
        EXPECT_TRUE(QRegularExpression(u"^\\d\\d:\\d\\d:\\d\\d$"_s).match(row->time()).hasMatch());
    }
}

// Entries that fit on one line make rows of one height, however long the text and however the
// rows came: made as the sheet opened, logged while it is open, or made anew for a new palette;
// in a list shorter than the sheet, and in one that scrolls.
TEST_F(ActivitySheet, OneLineEntriesMakeRowsOfOneHeight)
{
    // Texts of quite different lengths, each of which should still fit on one line of the sheet.
    const QStringList lines{
        u"Scanning chat.db…"_s,
        u"Parsing 2271 message(s)…"_s,
        u"Loaded 2271: 1930 parsed, 212 unmatched, 129 non-bank."_s,
        u"No messages match the current filters."_s,
        u"Send to phone: serving 1930 message(s) on 192.168.1.20:4433."_s,
    };
    // The text repeats after 5 lines and the level after 4, so they pair up differently as the log
    // grows: index 3 is the filter line as a warning, index 7 the "Loaded" line as a warning.
    const auto logLines = [&](int count) {
        for (int index = 0; index < count; ++index)
            model->log(lines[index % lines.size()],
                       index % 4 == 3 ? LogLevel::warn : LogLevel::info);
    };
    // Every row is held against the height of the first. The count comes first because first()
    // needs a row to be there; a failed ASSERT leaves just this lambda, and the test goes on with
    // its next step.
    const auto expectOneHeight = [&](const LogsDialog &dialog, qsizetype count) {
        ASSERT_EQ(dialog.rows().size(), count);
        const int height = dialog.rows().first()->height();
        // If a line were 15 pixels high, a row would have to stay under 30: padding is allowed
        // for, a second line of text is not.
        EXPECT_LT(height, 2 * QFontMetrics(uiFont(12)).lineSpacing()) << "one line, not two";
        for (const LogRow *row : dialog.rows())
            EXPECT_EQ(row->height(), height) << row->message().toStdString();
    };
    // Opened over a window in the kit's theme, as the toolbar opens it.
    QWidget window;
    Appearance::applyTheme(&window, ledger());
    window.resize(1240, 760);
    window.show();
    settle();
    const struct
    {
        // 3 and 2 make a list of 5 rows, shorter than the sheet; 15 and 5 make 20, which scrolls.
        // All 20 must exist as rows at once, unlike those of a full log.
        int atOpening;
        int whileOpen;
    } cases[] = {{3, 2}, {15, 5}};
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.atOpening);
        // Replaces the model. The previous round's dialog refers to the old one, and is already
        // gone, as it was local to that round.
        SetUp(); // an empty log
        logLines(entry.atOpening);
        LogsDialog dialog(*model, &window);
        dialog.show();
        settle();
        {
            SCOPED_TRACE("made as the sheet opened");
            expectOneHeight(dialog, entry.atOpening);
        }
        logLines(entry.whileOpen);
        settle();
        {
            SCOPED_TRACE("logged while open");
            expectOneHeight(dialog, entry.atOpening + entry.whileOpen);
        }
        // Goes through dark and back, because asking for light while it is light already would not
        // change the palette and so not remake the rows.
        Appearance::instance().force(Brightness::dark);
        settle();
        Appearance::instance().force(Brightness::light);
        settle();
        {
            SCOPED_TRACE("made anew for a new palette");
            expectOneHeight(dialog, entry.atOpening + entry.whileOpen);
        }
    }
}

// Fills the log to its limit and checks that opening makes part of the rows, that scrolling makes
// the rest, and that the limit still holds afterwards.
TEST_F(ActivitySheet, RowsAreMadeAsTheListScrollsTowardsThem)
{
    for (int index = 0; index < AppModel::maximumLogEntries; ++index)
        model->log(u"line %1"_s.arg(index));
    LogsDialog dialog(*model);
    dialog.show();
    settle();
    EXPECT_LT(dialog.rows().size(), AppModel::maximumLogEntries);
    EXPECT_GE(dialog.rows().size(), LogsDialog::rowBatch);

    QScrollBar *bar = dialog.list()->verticalScrollBar();
    // Each jump to the end should make more rows, which moves the end further down. The limit of
    // 50 steps lets a list that has stopped growing fail the check below instead of looping for
    // good.
    for (int step = 0; step < 50 && dialog.rows().size() < AppModel::maximumLogEntries; ++step) {
        bar->setValue(bar->maximum());
        settle();
    }
    const QStringList lines = shownLines(dialog);
    ASSERT_EQ(lines.size(), AppModel::maximumLogEntries);
    EXPECT_EQ(lines.first(), u"line 499"_s);
    EXPECT_EQ(lines.last(), u"line 0"_s);

    // A new line shows on top, and the oldest, no longer kept, leaves the bottom.
    model->log(u"line 500"_s);
    ASSERT_EQ(dialog.rows().size(), AppModel::maximumLogEntries);
    EXPECT_EQ(dialog.rows().first()->message(), u"line 500"_s);
    EXPECT_EQ(dialog.rows().last()->message(), u"line 1"_s);
}

// Adds nothing to the backup fixture but a name of its own for the tests that look at colours and
// take pictures.
class SheetsOnTheDemoDatabase : public korvis::testing::BackupFixture
{};

// Also writes the panel and both sheets as PNGs into $SCREENSHOTS_DIR when that is set.
TEST_F(SheetsOnTheDemoDatabase, FollowTheAppearanceWhileOpen)
{
    // The load has to end before the two lines below are logged. Then the error is row 0, the
    // warning row 1 and the load's last line row 2, the order in which the mark colours are
    // checked.
    model->setDatabasePath(DemoDatabase::temporaryCopy());
    loadToEnd();
    model->setExportFolder(u"/Users/me/Library/Mobile Documents/com~apple~CloudDocs/Korvis"_s);
    model->log(u"No messages match the current filters."_s, LogLevel::warn);
    model->log(u"Export failed: could not write transactions.txt"_s, LogLevel::error);
    QStringList senders;
    for (const ScannedMessage &message : model->messages())
        if (!senders.contains(message.sender))
            senders.append(message.sender);
    // The messages come in their own order; sorting makes senders[1], the excluded one, the same
    // on every run.
    std::sort(senders.begin(), senders.end());
    ASSERT_GT(senders.size(), 3);

    FakeDialogs dialogs;
    const ExportFilter filter{.fromEnabled = true, .excluded = {senders[1]}};
    FilterPanel panel(filter, senders, dialogs);
    SettingsDialog settings(*model, dialogs);
    LogsDialog logs(*model);
    // These three are opened once, before the loop, so each change of brightness meets them while
    // they are open. The fresh ones inside the loop show how the views look when opened in that
    // palette.
    const QList<QWidget *> views{&panel, &settings, &logs};
    for (QWidget *view : views)
        view->show();

    const QString shots = qEnvironmentVariable("SCREENSHOTS_DIR");
    for (const Brightness brightness : {Brightness::dark, Brightness::light}) {
        const bool dark = brightness == Brightness::dark;
        SCOPED_TRACE(dark ? "dark" : "light");
        Appearance::instance().force(brightness);
        settle();
        const LedgerPalette &palette = LedgerPalette::of(brightness);
        // The palette is looked up by brightness rather than through ledger(), so the expected
        // colours do not depend on the appearance having switched properly.
        EXPECT_EQ(panel.note()->palette().color(QPalette::WindowText), palette.caution);
        EXPECT_EQ(settings.statistics().first().valueColor, palette.ink);
        EXPECT_EQ(logs.rows()[0]->markColor(), palette.negative);
        EXPECT_EQ(logs.rows()[1]->markColor(), palette.caution);
        EXPECT_EQ(logs.rows()[2]->markColor(), palette.inkMuted);
        // As they open in this palette, and after a later sheet has set the theme once more.
        FilterPanel freshPanel(filter, senders, dialogs);
        freshPanel.adjustSize();
        SettingsDialog freshSettings(*model, dialogs);
        LogsDialog freshLogs(*model);
        const QList<std::pair<QWidget *, QString>> freshViews{{&freshPanel, u"filter-panel"_s},
                                                              {&freshSettings, u"settings-sheet"_s},
                                                              {&freshLogs, u"activity-sheet"_s}};
        for (const auto &[view, name] : freshViews)
            view->show();
        settle();
        // Samples a spot 2 pixels in from the right edge and 2 down from the top of the row, at
        // (298, 2) for a row 300 wide, which should be clear of text and show the background.
        // mapTo() turns it into a position in the panel, since the panel is what was drawn.
        const CheckRow *firstSender = freshPanel.senderRows().first();
        EXPECT_EQ(freshPanel.grab().toImage().pixelColor(
                      firstSender->mapTo(&freshPanel, QPoint(firstSender->width() - 2, 2))),
                  palette.canvas);
        // What follows writes pictures and checks nothing, so without a directory the round ends
        // here. The names come out as filter-panel-dark.png and the like.
        if (shots.isEmpty())
            continue;
        const QString suffix = dark ? u"dark"_s : u"light"_s;
        for (const auto &[view, name] : freshViews)
            view->grab().save(QDir(shots).filePath(u"%1-%2.png"_s.arg(name, suffix)));
    }
}

// How many pixels of `widget`, drawn as it is, are exactly `color`: text drawn in a colour
// covers some pixels whole.
int pixelsOf(QWidget &widget, const QColor &color)
{
    // Compares red, green and blue, as QColor::rgb() gives an opaque value. The blended pixels at
    // the edges of letters match neither colour, so callers ask for more than 0 or exactly 0, not
    // for a certain count.
    const QImage image = widget.grab().toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y).rgb() == color.rgb();
    return count;
}

// Also writes the backup sheet as PNGs into $SCREENSHOTS_DIR when that is set: without
// backups, the list, the password prompt after a wrong password, an unlock under way, a
// backup read with a warning and one without Status.plist that can be read anyway.
TEST_F(SheetsOnTheDemoDatabase, BackupSheetFollowsTheAppearance)
{
    writeThreePhones();
    // A second root with one backup, whose unlock is held half-way to be seen under way.
    const QString slowRoot = folder.filePath(u"slow"_s);
    const DeviceBackup slow = write({.id = u"00008120-000B"_s,
                                     .name = u"Work iPhone"_s,
                                     .productType = u"iPhone15,3"_s,
                                     .password = password},
                                    slowRoot);
    // Made outside the palette rounds because both hand its function to a sheet, and so that it
    // outlives those sheets.
    const HeldUnlock held(0.42);
    // Backups as other tools leave them: a database shorter than its record, no Status.plist.
    const QString otherToolsRoot = folder.filePath(u"other-tools"_s);
    // The record claims 8192 bytes more than the database has: one of 100000 bytes would be
    // recorded as 108192. That difference is what the warning checked further down is about.
    write({.id = u"00008110-000D"_s,
           .name = u"Trimmed iPhone"_s,
           .smsRecordSize = sampleDatabase().size() + 8192},
          otherToolsRoot);
    const DeviceBackup statusless = write({.id = u"00008101-000E"_s,
                                           .name = u"Copied iPhone"_s,
                                           .productType = u"iPhone13,2"_s,
                                           .made = QDateTime(QDate(2025, 2, 1), QTime(19, 40)),
                                           .statusList = false},
                                          otherToolsRoot);

    FakeDialogs dialogs;
    const QString shots = qEnvironmentVariable("SCREENSHOTS_DIR");
    // A palette of its own, so that one stopping early still lets the other report.
    const auto inPalette = [&](Brightness brightness) {
        const bool dark = brightness == Brightness::dark;
        Appearance::instance().force(brightness);
        const LedgerPalette &palette = LedgerPalette::of(brightness);
        const QString suffix = dark ? u"dark"_s : u"light"_s;
        // Does nothing without a directory, so the checks run the same whether or not pictures are
        // wanted.
        const auto shoot = [&](QWidget &sheet, const QString &name) {
            if (!shots.isEmpty())
                sheet.grab().save(
                    QDir(shots).filePath(u"backup-sheet-%1-%2.png"_s.arg(name, suffix)));
        };

        // With no roots to search there is nothing to list, and the sheet has to explain itself
        // instead.
        BackupSheet none(*model, dialogs, {.roots = {}});
        none.show();
        settle();
        EXPECT_FALSE(none.explanation().isEmpty());
        shoot(none, u"none"_s);

        BackupSheet sheet(*model, dialogs, inRoot());
        sheet.show();
        settle();
        ASSERT_EQ(sheet.rows().size(), 3);
        auto *reason = sheet.rows().last()->findChild<ParagraphLabel *>();
        ASSERT_NE(reason, nullptr);
        // Some caution pixels and no ink ones: the whole text must be in the warning colour, not
        // just a part of it.
        EXPECT_GT(pixelsOf(*reason, palette.caution), 0);
        EXPECT_EQ(pixelsOf(*reason, palette.ink), 0);
        EXPECT_NE(sheet.rows().first()->findChild<QWidget *>(u"lock"_s), nullptr);
        shoot(sheet, u"list"_s);

        sheet.choose(sheet.rows().first()->backup().folder);
        settle();
        ASSERT_NE(sheet.passwordField(), nullptr);
        sheet.passwordField()->setText(u"not the password"_s);
        sheet.button(u"Unlock"_s)->click();
        // Waits for the attempt to end; the settle() after it lets the sheet lay out the error
        // before it is measured and drawn.
        ASSERT_TRUE(settles(sheet));
        settle();
        auto *error = sheet.findChild<ParagraphLabel *>(u"passwordError"_s);
        ASSERT_NE(error, nullptr);
        EXPECT_GT(pixelsOf(*error, palette.negative), 0);
        // The error may exist and still lie outside the scrolled area, where nobody would see it;
        // then its visible region is empty.
        EXPECT_FALSE(error->visibleRegion().isEmpty()) << "scrolled out of sight";
        shoot(sheet, u"wrong-password"_s);

        // No roots, but a folder: the sheet must find the backup there and have it selected
        // already, so the password can be typed without choosing a row.
        BackupSheet unlocking(*model, dialogs, {.roots = {}, .folder = slowRoot}, nullptr,
                              held.function());
        unlocking.show();
        settle();
        ASSERT_TRUE(unlocking.selected());
        EXPECT_EQ(unlocking.selected()->folder, slow.folder);
        unlocking.passwordField()->setText(QString::fromUtf8(password));
        unlocking.button(u"Unlock"_s)->click();
        // The wait ends at 0.3, below the 0.42 given to the held unlock, so it can be met while
        // the unlock is still under way. It gives up after 30 seconds.
        ASSERT_TRUE(QTest::qWaitFor([&] { return unlocking.opening().unlocked() >= 0.3; }, 30000));
        settle();
        ASSERT_NE(unlocking.progressLine(), nullptr);
        EXPECT_EQ(unlocking.progressLine()->share(), unlocking.opening().unlocked());
        shoot(unlocking, u"unlocking"_s);
        // The held unlock is not waited for; it is cancelled before the sheet goes out of scope.
        unlocking.button(u"Cancel"_s)->click();

        BackupSheet otherTools(*model, dialogs, {.roots = {otherToolsRoot}});
        otherTools.show();
        settle();
        ASSERT_EQ(otherTools.rows().size(), 2);
        auto *warnings = otherTools.rows().first()->findChild<ParagraphLabel *>(u"warnings"_s);
        ASSERT_NE(warnings, nullptr);
        EXPECT_GT(pixelsOf(*warnings, palette.caution), 0);
        EXPECT_EQ(pixelsOf(*warnings, palette.ink), 0);
        shoot(otherTools, u"warning"_s);

        // Choosing the backup without Status.plist must neither open it silently nor refuse it
        // outright: the error names the file, and a button offers to read it all the same.
        otherTools.choose(statusless.folder);
        ASSERT_TRUE(settles(otherTools));
        settle();
        EXPECT_NE(otherTools.button(u"Read anyway"_s), nullptr);
        EXPECT_TRUE(otherTools.errorText().contains(u"Status.plist"_s));
        shoot(otherTools, u"read-anyway"_s);
    };
    for (const Brightness brightness : {Brightness::dark, Brightness::light}) {
        SCOPED_TRACE(brightness == Brightness::dark ? "dark" : "light");
        // A failed ASSERT inside returns from the lambda alone, so the light round still runs
        // after a dark one that stopped early.
        inPalette(brightness);
    }
}

} // namespace
