/*
 * Drives a FilterPanel with simulated clicks and checks two outputs: the filters it hands on
 * through its changed signal, and what its widgets show. The fixture's open() builds a new panel
 * around a starting filter and a sender list and appends each filter that panel emits to pushes.
 * The tests then find widgets through the panel's accessors or by object name, tap them and
 * compare. FakeDialogs answers for the date picker, so an answer has to be queued before a date
 * button is tapped. pushes and dialogs outlive a single open(), so tests that open several panels
 * clear them where a count must start from zero.
 */
#include <algorithm>
#include <memory>

#include <gtest/gtest.h>

#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "../support/qt_printing.h"
#include "../support/widget_application.h"
#include "fake_dialogs.h"
#include "interface/check_mark.h"
#include "interface/filter_panel.h"
#include "interface/kit/appearance.h"
#include "interface/kit/bar_button.h"
#include "interface/kit/format.h"
#include "interface/kit/paragraph_label.h"

using namespace korvis;
using namespace korvis::ui;
using namespace Qt::StringLiterals;
using korvis::testing::FakeDialogs;
using Bound = FilterPanel::Bound;

namespace {

// Both notes are compared as whole strings with the panel's paragraph, so a change of wording
// there has to be made here too.
const QString activeNote = u"Excluded messages are left out of the export, not just the list."_s;
const QString idleNote = u"No limits — everything parsed will be written."_s;

// The default list of open(). Its length matters as well as its names: the height test expects
// exactly three rows.
const QStringList threeSenders = {u"Awash"_s, u"CBE"_s, u"Dashen"_s};

// Numbers the names from zero, padded to two digits, so a count of 40 gives SENDER-00 to
// SENDER-39.
QStringList manySenders(int count)
{
    QStringList senders;
    for (int index = 0; index < count; ++index)
        senders.append(u"SENDER-%1"_s.arg(index, 2, 10, QChar(u'0')));
    return senders;
}

// A filter keeps its excluded senders as a set, so expected values are compared without regard to
// order.
QSet<QString> setOf(const QStringList &texts)
{
    return QSet<QString>(texts.cbegin(), texts.cend());
}

class FilterPanelTest : public ::testing::Test
{
protected:
    // Runs once, before the suite's first test. Widgets can only be constructed once an
    // application object exists, and the forced light appearance keeps the colour checks
    // independent of the desktop's setting.
    static void SetUpTestSuite()
    {
        korvis::testing::ensureWidgetApplication();
        Appearance::instance().force(Brightness::light);
    }

    // Opens a panel as the Filter menu would, recording every filter it hands on.
    FilterPanel &open(ExportFilter filter = {}, QStringList senders = threeSenders)
    {
        // The assignment destroys the previous panel, so widget pointers taken from an earlier
        // open() must not be used after this.
        panel = std::make_unique<FilterPanel>(std::move(filter), std::move(senders), dialogs);
        // Each entry is a copy made when the signal fires, and the connection ends with the panel.
        QObject::connect(panel.get(), &FilterPanel::changed,
                         [this](const ExportFilter &pushed) { pushes.append(pushed); });
        // Sizes the panel to its content; the width and height checks read this geometry.
        panel->adjustSize();
        panel->show();
        return *panel;
    }

    // Gives null for a sender that is not listed. Callers that tap the result must therefore name
    // a sender the panel was opened with.
    CheckRow *senderRow(const QString &sender) const
    {
        for (CheckRow *row : panel->senderRows())
            if (row->text() == sender)
                return row;
        return nullptr;
    }

    // Presses and releases at the widget's centre, so the click passes through the widget's own
    // event handling and a disabled widget does not react.
    static void tap(QWidget *widget) { QTest::mouseClick(widget, Qt::LeftButton); }

    // Declared before panel, so it is destroyed after the panel that was constructed with it.
    FakeDialogs dialogs;
    std::unique_ptr<FilterPanel> panel;
    // Oldest first, and not emptied by open().
    QList<ExportFilter> pushes;
};

// Rows tick what is included, so the excluded set shows up inverted: CBE is in the set, and its
// row is unticked and faint.
TEST_F(FilterPanelTest, OpensOnTheFilterGivenAndPushesNothingUntilEdited)
{
    const QDate day(2024, 3, 5);
    ExportFilter filter{.fromEnabled = true, .from = day.startOfDay(), .excluded = {u"CBE"_s}};
    open(filter);

    EXPECT_TRUE(pushes.isEmpty());
    EXPECT_TRUE(panel->toggle(Bound::from)->isTicked());
    EXPECT_FALSE(panel->toggle(Bound::to)->isTicked());
    EXPECT_EQ(panel->dateButton(Bound::from)->label(), u"05 Mar 2024"_s);
    EXPECT_TRUE(senderRow(u"Awash"_s)->isTicked());
    EXPECT_FALSE(senderRow(u"CBE"_s)->isTicked());
    EXPECT_EQ(senderRow(u"CBE"_s)->textColor(), ledger().inkFaint);
    EXPECT_EQ(senderRow(u"Awash"_s)->textColor(), ledger().ink);
    EXPECT_EQ(panel->width(), FilterPanel::panelWidth);
}

// A bound ticked without a date of its own takes today. The upper bound includes its whole day, so
// toMs() is the start of the next one: ticked on 5 March, it gives the midnight that begins 6
// March.
TEST_F(FilterPanelTest, TickingABoundOnANewFilterLimitsToToday)
{
    open();
    // Both limits are local midnights found through the calendar, not by adding 24 hours, so they
    // also hold on a day when the clocks change.
    const qint64 startOfToday = QDate::currentDate().startOfDay().toMSecsSinceEpoch();
    const qint64 startOfTomorrow = QDate::currentDate().addDays(1).startOfDay().toMSecsSinceEpoch();

    tap(panel->toggle(Bound::from));
    ASSERT_EQ(pushes.size(), 1);
    EXPECT_EQ(pushes[0].fromMs(), startOfToday);
    EXPECT_EQ(pushes[0].toMs(), std::nullopt);
    EXPECT_TRUE(panel->dateButton(Bound::from)->isEnabled());
    EXPECT_EQ(panel->toggle(Bound::from)->textColor(), ledger().ink);

    tap(panel->toggle(Bound::to));
    ASSERT_EQ(pushes.size(), 2);
    // Each push carries the whole filter, so the lower bound is still there when the upper one is
    // added.
    EXPECT_EQ(pushes[1].fromMs(), startOfToday);
    EXPECT_EQ(pushes[1].toMs(), startOfTomorrow);

    // Off again: the bound no longer applies, but its date stays on the disabled button.
    tap(panel->toggle(Bound::from));
    ASSERT_EQ(pushes.size(), 3);
    EXPECT_EQ(pushes[2].fromMs(), std::nullopt);
    EXPECT_FALSE(panel->dateButton(Bound::from)->isEnabled());
    EXPECT_EQ(panel->dateButton(Bound::from)->label(),
              Format::dateOnly(QDateTime::currentDateTime()));
    EXPECT_EQ(panel->toggle(Bound::from)->textColor(), ledger().inkFaint);
}

// The None button puts all three senders in the excluded set; tapping CBE takes it out again and
// leaves Awash and Dashen.
TEST_F(FilterPanelTest, NoneThenOneSenderLeavesExactlyThatSenderIncluded)
{
    open();
    tap(panel->findChild<BarButton *>(u"noSendersButton"_s));
    tap(senderRow(u"CBE"_s));

    ASSERT_EQ(pushes.size(), 2);
    EXPECT_EQ(pushes[0].excluded, setOf(threeSenders));
    // A filter already handed on is not changed by later edits.
    EXPECT_EQ(pushes[1].excluded, (QSet<QString>{u"Awash"_s, u"Dashen"_s}));
    for (const CheckRow *row : panel->senderRows())
        EXPECT_EQ(row->isTicked(), row->text() == u"CBE"_s) << row->text().toStdString();

    tap(senderRow(u"Dashen"_s));
    ASSERT_EQ(pushes.size(), 3);
    EXPECT_EQ(pushes[2].excluded, QSet<QString>{u"Awash"_s});
}

TEST_F(FilterPanelTest, AllClearAndTheCautionNoteFollowWhatTheFilterLimits)
{
    const QDateTime now = QDateTime::currentDateTime();
    const struct
    {
        const char *name;
        ExportFilter filter;
        // Follows the excluded senders alone: a date bound gives the All button nothing to undo.
        bool allEnabled;
        // True for a limit of either kind; it decides the Clear button, the note's wording and the
        // note's colour.
        bool active;
    } cases[] = {
        {"nothing limited", {}, false, false},
        {"lower bound", {.fromEnabled = true, .from = now}, false, true},
        {"upper bound", {.toEnabled = true, .to = now}, false, true},
        {"a sender left out", {.excluded = {u"CBE"_s}}, true, true},
    };
    const LedgerPalette &palette = ledger();
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.name);
        open(entry.filter);
        EXPECT_EQ(panel->findChild<BarButton *>(u"allSendersButton"_s)->isEnabled(),
                  entry.allEnabled);
        EXPECT_TRUE(panel->findChild<BarButton *>(u"noSendersButton"_s)->isEnabled());
        EXPECT_EQ(panel->findChild<BarButton *>(u"clearButton"_s)->isEnabled(), entry.active);
        EXPECT_EQ(panel->note()->paragraph(), entry.active ? activeNote : idleNote);
        EXPECT_EQ(panel->note()->palette().color(QPalette::WindowText),
                  entry.active ? palette.caution : palette.inkFaint);
        // With nothing limited the Clear button is disabled, so the steps below apply to the other
        // three cases.
        if (!entry.active)
            continue;

        pushes.clear();
        tap(panel->findChild<BarButton *>(u"clearButton"_s));
        EXPECT_EQ(pushes.size(), 1);
        // none_of also holds for an empty list, so the size check above is what proves that a push
        // happened. Unlike pushes[0], it needs no entry to be there.
        EXPECT_TRUE(std::none_of(pushes.begin(), pushes.end(),
                                 [](const ExportFilter &pushed) { return pushed.isActive(); }));
        EXPECT_FALSE(panel->findChild<BarButton *>(u"clearButton"_s)->isEnabled());
        EXPECT_FALSE(panel->findChild<BarButton *>(u"allSendersButton"_s)->isEnabled());
        EXPECT_EQ(panel->note()->paragraph(), idleNote);
        EXPECT_FALSE(panel->toggle(Bound::from)->isTicked());
    }
}

// Gone is excluded by the filter but absent from the sender list. Tapping a listed sender edits
// the set and keeps Gone, while All, None and Clear replace the set. None leaves exactly the three
// listed senders, so Gone drops out there too.
TEST_F(FilterPanelTest, AnUnlistedSenderStaysExcludedUntilTheSetIsReplaced)
{
    const struct
    {
        const char16_t *button; // its object name
        QSet<QString> excluded;
    } cases[] = {
        {u"allSendersButton", {}},
        {u"noSendersButton", setOf(threeSenders)},
        {u"clearButton", {}},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(QString::fromUtf16(entry.button).toStdString());
        pushes.clear();
        open({.excluded = {u"Gone"_s}});
        EXPECT_EQ(senderRow(u"Gone"_s), nullptr);
        EXPECT_EQ(panel->senderRows().size(), threeSenders.size());

        // Reads pushes anew at each call, so the second call also sees the push made by the
        // button.
        const auto excludedSets = [&] {
            QList<QSet<QString>> sets;
            for (const ExportFilter &pushed : std::as_const(pushes))
                sets.append(pushed.excluded);
            return sets;
        };
        // Excludes CBE and then includes it again, which gives the sets {Gone, CBE} and {Gone}.
        tap(senderRow(u"CBE"_s));
        tap(senderRow(u"CBE"_s));
        const QList<QSet<QString>> toggled{{u"Gone"_s, u"CBE"_s}, {u"Gone"_s}};
        EXPECT_EQ(excludedSets(), toggled);

        tap(panel->findChild<BarButton *>(QString::fromUtf16(entry.button)));
        // Compares the whole history, so an extra push fails as surely as a missing one.
        EXPECT_EQ(excludedSets(), toggled + QList<QSet<QString>>{entry.excluded});
    }
}

TEST_F(FilterPanelTest, ADisabledBoundShowsItsDateButDoesNotOpenThePicker)
{
    const QDate day(2024, 3, 5);
    open({.from = day.startOfDay(), .to = day.addDays(2).startOfDay()});
    // With answers waiting, a picker that opened after all would return 1 June and so could change
    // a label and push a filter, not just record a question.
    dialogs.dateAnswers = {QDate(2024, 6, 1), QDate(2024, 6, 1)};

    for (const Bound bound : {Bound::from, Bound::to}) {
        BarButton *button = panel->dateButton(bound);
        EXPECT_FALSE(button->isEnabled());
        tap(button);
        // The tap goes through mouse events and click() calls the button directly; a disabled
        // button has to ignore both.
        button->click();
    }
    EXPECT_EQ(panel->dateButton(Bound::from)->label(), u"05 Mar 2024"_s);
    // The button shows the bound's own day, not the following midnight that an enabled upper bound
    // reaches.
    EXPECT_EQ(panel->dateButton(Bound::to)->label(), u"07 Mar 2024"_s);
    EXPECT_TRUE(dialogs.dateQuestions.isEmpty());
    EXPECT_TRUE(pushes.isEmpty());
}

TEST_F(FilterPanelTest, APickedDayIsPushedAndACancelledPickChangesNothing)
{
    const QDate opened(2024, 3, 5);
    const QDate picked(2024, 5, 17);
    // A bound of its own, so that one stopping early still lets the other report.
    const auto pickThenCancel = [&](Bound bound) {
        // Both lists still hold the first bound's entries when the second bound's run starts.
        pushes.clear();
        dialogs.dateQuestions.clear();
        // Noon, so that a leftover time of day would show: the limits expected below all lie on
        // midnights.
        const QDateTime noon(opened, QTime(12, 0));
        open({.fromEnabled = true, .from = noon, .toEnabled = true, .to = noon});
        const auto boundMs = [bound](const ExportFilter &filter) {
            return bound == Bound::from ? filter.fromMs() : filter.toMs();
        };

        // One answer only. The second tap finds the queue empty, which FakeDialogs reports as a
        // cancelled pick.
        dialogs.dateAnswers = {picked};
        tap(panel->dateButton(bound));
        ASSERT_EQ(dialogs.dateQuestions.size(), 1);
        EXPECT_EQ(dialogs.dateQuestions[0].initial, opened);
        // The range is not narrowed by the other bound, which is switched on and set to 5 March
        // 2024 here.
        EXPECT_EQ(dialogs.dateQuestions[0].first, QDate(2015, 1, 1));
        EXPECT_EQ(dialogs.dateQuestions[0].last, QDate(2100, 1, 1));
        ASSERT_EQ(pushes.size(), 1);
        // For 17 May the lower limit is the start of 17 May and the upper the start of 18 May, so
        // the picked day is included whole either way.
        const qint64 expectedMs = bound == Bound::from
                                      ? picked.startOfDay().toMSecsSinceEpoch()
                                      : picked.addDays(1).startOfDay().toMSecsSinceEpoch();
        EXPECT_EQ(boundMs(pushes[0]), expectedMs);
        EXPECT_EQ(panel->dateButton(bound)->label(), u"17 May 2024"_s);

        // Cancelled: asked again from the picked day, nothing handed on.
        tap(panel->dateButton(bound));
        ASSERT_EQ(dialogs.dateQuestions.size(), 2);
        EXPECT_EQ(dialogs.dateQuestions[1].initial, picked);
        EXPECT_EQ(pushes.size(), 1);
        EXPECT_EQ(panel->dateButton(bound)->label(), u"17 May 2024"_s);

        // Switched off and on again, the bound comes back with its picked day.
        tap(panel->toggle(bound));
        tap(panel->toggle(bound));
        // The pick, switching off and switching on make one push each; the cancelled pick made
        // none.
        ASSERT_EQ(pushes.size(), 3);
        EXPECT_EQ(boundMs(pushes[2]), expectedMs);
    };
    for (const Bound bound : {Bound::from, Bound::to}) {
        SCOPED_TRACE(bound == Bound::from ? "From" : "To");
        pickThenCancel(bound);
    }
}

TEST_F(FilterPanelTest, ALongSenderListScrollsInsideItsAreaWhileTheRestStays)
{
    open({}, threeSenders);
    // Kept as a number because the next open() destroys this panel.
    const int shortHeight = panel->height();
    EXPECT_EQ(panel->findChild<QScrollArea *>(u"senderList"_s)->height(), 3 * 22);

    open({}, manySenders(40));
    QScrollArea *list = panel->findChild<QScrollArea *>(u"senderList"_s);
    EXPECT_EQ(list->height(), FilterPanel::senderListMaxHeight);
    // Only the list accounts for the extra height: the 66 pixels of three rows are exchanged for
    // the list's maximum.
    EXPECT_EQ(panel->height(), shortHeight + FilterPanel::senderListMaxHeight - 3 * 22);
    ASSERT_GT(list->verticalScrollBar()->maximum(), 0);

    // Positions are taken relative to the panel before scrolling; equal positions afterwards show
    // that the buttons do not move with the list.
    const QPoint clearAt =
        panel->findChild<BarButton *>(u"clearButton"_s)->mapTo(panel.get(), QPoint());
    const QPoint noneAt =
        panel->findChild<BarButton *>(u"noSendersButton"_s)->mapTo(panel.get(), QPoint());
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    EXPECT_EQ(panel->findChild<BarButton *>(u"clearButton"_s)->mapTo(panel.get(), QPoint()),
              clearAt);
    EXPECT_EQ(panel->findChild<BarButton *>(u"noSendersButton"_s)->mapTo(panel.get(), QPoint()),
              noneAt);
    // The last sender has come into the list's view.
    CheckRow *last = panel->senderRows().last();
    // The row's rectangle in viewport coordinates. contains() asks for all of it, so a row that is
    // partly cut off fails.
    const QRect lastInView(last->mapTo(list->viewport(), QPoint()), last->size());
    EXPECT_TRUE(list->viewport()->rect().contains(lastInView));

    tap(last);
    ASSERT_EQ(pushes.size(), 1);
    EXPECT_EQ(pushes[0].excluded, QSet<QString>{u"SENDER-39"_s});
}

// Reads painted pixels from a grab of the panel. Widget coordinates are used directly as image
// coordinates, which holds at a device pixel ratio of 1.
TEST_F(FilterPanelTest, TheCheckMarkIsFilledWhenTickedAndAnOutlineOtherwise)
{
    open({.excluded = {u"CBE"_s}}, {u"Awash"_s, u"CBE"_s});
    const QImage image = panel->grab().toImage();
    const LedgerPalette &palette = ledger();
    // The top-left of a row's check box, in the panel's pixels.
    const auto boxAt = [this](const QString &sender) {
        CheckRow *row = senderRow(sender);
        return row->mapTo(panel.get(), QPoint(0, (row->height() - checkMarkSize) / 2));
    };
    // Pixels within a box that are nearer to `color` than to its opposite in lightness.
    const auto countNear = [&image](QPoint box, const QColor &color) {
        // Lightness runs from 0 to 255. Against a colour of lightness 250, a pixel of 200 counts,
        // being 50 away, and one of 150 does not. The tolerance lets the blended edge pixels of a
        // thin stroke count too.
        int count = 0;
        for (int y = 0; y < checkMarkSize; ++y)
            for (int x = 0; x < checkMarkSize; ++x)
                count +=
                    std::abs(image.pixelColor(box + QPoint(x, y)).lightness() - color.lightness())
                    < 64;
        return count;
    };

    const QPoint ticked = boxAt(u"Awash"_s);
    // A point near the corner, where the fill must show unmixed; the check itself is looked for by
    // counting canvas-coloured pixels.
    EXPECT_EQ(image.pixelColor(ticked + QPoint(2, 2)), palette.ink);
    EXPECT_GT(countNear(ticked, palette.canvas), 2) << "no check drawn inside";

    const QPoint empty = boxAt(u"CBE"_s);
    // The left edge carries the outline, and a point further in must be bare canvas.
    EXPECT_EQ(image.pixelColor(empty + QPoint(0, 6)), palette.border);
    EXPECT_EQ(image.pixelColor(empty + QPoint(6, 6)), palette.canvas);
    EXPECT_EQ(countNear(empty, palette.ink), 0);
}

} // namespace
