#include <optional>

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEnterEvent>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>

#include "app/demo_database.h"
#include "interface/kit/appearance.h"
#include "interface/overview_sidebar.h"
#include "interface/sidebar_row.h"
#include "interface/window_metrics.h"
#include "view_fixture.h"

using namespace korvis;
using namespace korvis::ui;
using namespace Qt::StringLiterals;
using korvis::testing::SmsRow;

namespace {

constexpr qint64 wegagen = 2; // first in the catalog
constexpr qint64 cbe = 1;     // second

// The `nth` parsed message of a bank: CBE credits of (nth + 1) thousand, Wegagen withdrawals
// of (nth + 1) hundred.
SmsRow parsed(qint64 bankId, int nth = 0)
{
    // Counting from nth 0, the amounts are 1,000, 2,000 and so on here and 100, 200 and so on
    // below, which keeps received and paid sums easy to tell apart.
    if (bankId == cbe)
        return {u"CBE"_s, u"Dear Abebe your Account 1*****1234 has been credited with ETB "
                          u"%1,000.00 from Kebede Alemu."_s.arg(nth + 1)};
    return {u"Wegagen"_s,
            u"ETB %1.00 was withdrawn from account 0131 at Bole ATM."_s.arg((nth + 1) * 100)};
}

// The `nth` message of a bank that no rule matches.
SmsRow unmatched(qint64 bankId, int nth = 0)
{
    return {bankId == cbe ? u"CBE"_s : u"Wegagen"_s, u"Notice %1: branch hours change"_s.arg(nth)};
}

// The code grows with nth, so each message has its own text.
SmsRow notABank(int nth = 0)
{
    return {u"RIDE"_s, u"Your RIDE verification code is %1."_s.arg(4821 + nth)};
}

// From a phone number: a personal sender, which the scan drops.
const SmsRow personal{u"+251911223344"_s, u"See you at six."_s};

// Every text the sidebar shows, top to bottom.
QStringList shownTexts(const OverviewSidebar &sidebar)
{
    // The order is that of the widget tree, as findChildren walks it; it matches the screen as
    // long as the widgets are created from top to bottom. Labels without text are skipped.
    QStringList texts;
    for (const QLabel *label : sidebar.findChildren<QLabel *>())
        if (!label->text().isEmpty())
            texts.append(label->text());
    return texts;
}

// Finds the first label with exactly this text. A miss is recorded as a failure but does not stop
// the test, so callers must cope with null, as colorOf does by giving an invalid colour.
const QLabel *labelShowing(const OverviewSidebar &sidebar, const QString &text)
{
    for (const QLabel *label : sidebar.findChildren<QLabel *>())
        if (label->text() == text)
            return label;
    ADD_FAILURE() << "no label shows " << text.toStdString();
    return nullptr;
}

QColor colorOf(const QLabel *label)
{
    return label ? label->palette().color(QPalette::WindowText) : QColor();
}

// The rows of the full form, or the items of the rail, top to bottom: those of the content
// the sidebar shows now, not of one it replaced and has yet to delete.
QList<LensCell *> cellsOf(const OverviewSidebar &sidebar)
{
    const QWidget *content = sidebar.findChild<QScrollArea *>()->widget();
    return content ? content->findChildren<LensCell *>() : QList<LensCell *>();
}

SidebarRow *rowAt(const OverviewSidebar &sidebar, qsizetype index)
{
    return qobject_cast<SidebarRow *>(cellsOf(sidebar).value(index));
}

QList<Lens> selectedLenses(const OverviewSidebar &sidebar)
{
    QList<Lens> selected;
    for (const LensCell *cell : cellsOf(sidebar))
        if (cell->isSelected())
            selected.append(cell->lens());
    return selected;
}

class OverviewSidebarTest : public korvis::testing::ViewFixture
{
protected:
    const LedgerPalette &palette = LedgerPalette::light();
};

} // namespace

TEST_F(OverviewSidebarTest, NoMessagesShowFourZeroRowsAndNothingElse)
{
    OverviewSidebar sidebar(*model);
    EXPECT_EQ(shownTexts(sidebar),
              (QStringList{u"REVIEW"_s, u"All messages"_s, u"0"_s, u"Parsed"_s, u"0"_s,
                           u"Unmatched"_s, u"0"_s, u"Not a bank"_s, u"0"_s}));
    ASSERT_EQ(cellsOf(sidebar).size(), 4);
    EXPECT_EQ(selectedLenses(sidebar), QList<Lens>{Lens::all()});
}

TEST_F(OverviewSidebarTest, FullFormCountsStatusesBanksAndMoney)
{
    // CBE has the most messages, so it leads whatever its place in the catalog.
    load({parsed(cbe, 0), parsed(cbe, 2), unmatched(cbe), parsed(wegagen, 0), parsed(wegagen, 1),
          notABank()});
    OverviewSidebar sidebar(*model);
    EXPECT_EQ(
        shownTexts(sidebar),
        (QStringList{u"REVIEW"_s, u"All messages"_s, u"6"_s, u"Parsed"_s, u"4"_s, u"Unmatched"_s,
                     u"1"_s, u"Not a bank"_s, u"1"_s, u"BANKS"_s, u"CBE"_s, u"2/3"_s, u"Wegagen"_s,
                     u"2"_s, u"TOTALS"_s, u"Paid"_s, u"300.00"_s, u"Received"_s, u"4,000.00"_s}));
    EXPECT_EQ(colorOf(labelShowing(sidebar, u"300.00"_s)), palette.negative);
    EXPECT_EQ(colorOf(labelShowing(sidebar, u"4,000.00"_s)), palette.positive);
    EXPECT_EQ(colorOf(labelShowing(sidebar, u"Paid"_s)), palette.inkMuted);

    ASSERT_EQ(cellsOf(sidebar).size(), 6); // the money rows are no lenses
    EXPECT_EQ(cellsOf(sidebar)[4]->lens(), Lens::bank(cbe));
    EXPECT_EQ(cellsOf(sidebar)[5]->lens(), Lens::bank(wegagen));
    for (const LensCell *cell : cellsOf(sidebar))
        EXPECT_EQ(cell->height(), 26);
}

TEST_F(OverviewSidebarTest, OnlyUnparsedMessagesListBanksButNoMoney)
{
    load({unmatched(cbe), notABank(0), personal});
    OverviewSidebar sidebar(*model);
    const QStringList texts = shownTexts(sidebar);
    EXPECT_TRUE(texts.contains(u"BANKS"_s));
    EXPECT_FALSE(texts.contains(u"TOTALS"_s));
    EXPECT_FALSE(texts.contains(u"Paid"_s));
    ASSERT_NE(rowAt(sidebar, 4), nullptr);
    EXPECT_EQ(rowAt(sidebar, 4)->label(), u"CBE"_s);
    // Zero parsed is still written out as a part of the total.
    EXPECT_EQ(rowAt(sidebar, 4)->count(), u"0/1"_s);
    // The personal message was dropped by the scan and is not counted as a sender that is no bank.
    EXPECT_EQ(rowAt(sidebar, 3)->count(), u"1"_s);
}

TEST_F(OverviewSidebarTest, BankCountShowsThePartParsedInCaution)
{
    const struct
    {
        int parsedCount;
        QString count;
        QColor color;
    } cases[] = {
        {3, u"3/5"_s, LedgerPalette::light().caution},
        {5, u"5"_s, LedgerPalette::light().inkMuted},
    };
    // With parsedCount 3 the messages are three parsed and two unmatched. The second pass expects
    // a plain 5, so it needs load to replace the messages of the first pass and not add to them.
    for (const auto &entry : cases) {
        QList<SmsRow> rows;
        for (int index = 0; index < 5; ++index)
            rows.append(index < entry.parsedCount ? parsed(cbe, index)
                                                  : unmatched(cbe, index - entry.parsedCount));
        load(rows);
        OverviewSidebar sidebar(*model);
        const SidebarRow *row = rowAt(sidebar, 4);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->label(), u"CBE"_s);
        EXPECT_EQ(row->count(), entry.count);
        EXPECT_EQ(row->countColor(), entry.color) << entry.count.toStdString();
    }
}

TEST_F(OverviewSidebarTest, BanksWithEqualTotalsKeepCatalogOrder)
{
    // CBE's message is the newer one and CBE sorts first by name and by id; the catalog still
    // lists Wegagen first.
    SmsRow older = parsed(wegagen);
    older.receivedAt = QDateTime(QDate(2025, 1, 1), QTime(9, 0));
    load({parsed(cbe), older});
    OverviewSidebar sidebar(*model);
    ASSERT_EQ(cellsOf(sidebar).size(), 6);
    EXPECT_EQ(rowAt(sidebar, 4)->label(), u"Wegagen"_s);
    EXPECT_EQ(rowAt(sidebar, 5)->label(), u"CBE"_s);
}

TEST_F(OverviewSidebarTest, TappingARowChoosesItsLensAndTheCurrentLensIsSelected)
{
    load({parsed(cbe), parsed(wegagen)});
    OverviewSidebar sidebar(*model);
    sidebar.resize(window_metrics::sidebarWidth, 600);
    sidebar.show();
    QList<Lens> chosen;
    QObject::connect(&sidebar, &OverviewSidebar::lensChosen,
                     [&](const Lens &lens) { chosen.append(lens); });

    SidebarRow *cbeRow = rowAt(sidebar, 5);
    ASSERT_NE(cbeRow, nullptr);
    ASSERT_EQ(cbeRow->label(), u"CBE"_s);
    // Far right, past the count: the whole row takes the tap.
    QTest::mouseClick(cbeRow, Qt::LeftButton, {}, QPoint(cbeRow->width() - 2, 2));
    ASSERT_EQ(chosen, QList<Lens>{Lens::bank(cbe)});
    EXPECT_TRUE(chosen.front().isBank());

    const QStringList before = shownTexts(sidebar);
    sidebar.setLens(chosen.front());
    EXPECT_EQ(selectedLenses(sidebar), QList<Lens>{Lens::bank(cbe)});
    EXPECT_EQ(cbeRow->fill(), palette.hover);
    EXPECT_EQ(rowAt(sidebar, 0)->fill(), QColor(Qt::transparent));

    // The current lens's own row answers a tap too.
    QTest::mouseClick(cbeRow, Qt::LeftButton);
    EXPECT_EQ(chosen.size(), 2);

    QTest::mouseClick(rowAt(sidebar, 0), Qt::LeftButton);
    ASSERT_EQ(chosen.size(), 3);
    EXPECT_EQ(chosen.back(), Lens::all());
    sidebar.setLens(chosen.back());
    EXPECT_EQ(selectedLenses(sidebar), QList<Lens>{Lens::all()});

    // A status lens under another title is still that status's lens.
    sidebar.setLens(Lens::statusLens(MatchStatus::unmatched, u"Failed"_s));
    EXPECT_EQ(selectedLenses(sidebar), QList<Lens>{Lens::unmatched()});

    // The lens decides what is selected, never what is counted.
    EXPECT_EQ(shownTexts(sidebar), before);
}

TEST_F(OverviewSidebarTest, RowsShowHoverButRailItemsDoNot)
{
    OverviewSidebar sidebar(*model);
    sidebar.resize(window_metrics::sidebarWidth, 600);
    sidebar.show();
    const auto enter = [](QWidget *widget) {
        QEnterEvent event(QPointF(2, 2), QPointF(2, 2), widget->mapToGlobal(QPointF(2, 2)));
        QCoreApplication::sendEvent(widget, &event);
    };

    LensCell *row = cellsOf(sidebar)[1];
    enter(row);
    EXPECT_TRUE(row->isHovered());
    EXPECT_EQ(row->fill(), withOpacity(palette.hover, 0.55));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(row, &leave);
    EXPECT_EQ(row->fill(), QColor(Qt::transparent));

    sidebar.setCompact(true);
    LensCell *item = cellsOf(sidebar)[1];
    ASSERT_NE(qobject_cast<RailItem *>(item), nullptr);
    enter(item);
    EXPECT_EQ(item->fill(), QColor(Qt::transparent));
    EXPECT_EQ(cellsOf(sidebar)[0]->fill(), palette.hover); // all messages, the current lens
}

TEST_F(OverviewSidebarTest, RailAbbreviatesCountsAndTellsThemInFullAfterARest)
{
    QList<SmsRow> rows(1234, parsed(cbe));
    rows.append(unmatched(cbe));
    load(rows);
    OverviewSidebar sidebar(*model);
    sidebar.setLens(Lens::parsed());
    sidebar.setCompact(true);
    sidebar.resize(window_metrics::sidebarRailWidth, 600);
    sidebar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sidebar));

    EXPECT_EQ(shownTexts(sidebar), (QStringList{u"1.2k"_s, u"1.2k"_s, u"1"_s, u"0"_s}));
    ASSERT_EQ(cellsOf(sidebar).size(), 4);
    auto *item = qobject_cast<RailItem *>(cellsOf(sidebar)[1]);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->height(), 40);
    EXPECT_EQ(item->count(), u"1.2k"_s);
    EXPECT_EQ(item->toolTip(), u"Parsed · 1234"_s);
    EXPECT_EQ(qobject_cast<RailItem *>(cellsOf(sidebar)[0])->toolTip(), u"All messages · 1235"_s);
    EXPECT_EQ(selectedLenses(sidebar), QList<Lens>{Lens::parsed()});

    QToolTip::hideText();
    QElapsedTimer resting;
    resting.start();
    QTest::mouseMove(item, QPoint(20, 10));
    EXPECT_FALSE(QToolTip::isVisible());
    ASSERT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 5000));
    // Not before the pointer has rested (a coarse timer may fire up to 5 % early).
    EXPECT_GE(resting.elapsed(), RailItem::tooltipRestMs * 95 / 100);
    EXPECT_EQ(QToolTip::text(), u"Parsed · 1234"_s);

    QList<Lens> chosen;
    QObject::connect(&sidebar, &OverviewSidebar::lensChosen,
                     [&](const Lens &lens) { chosen.append(lens); });
    QTest::mouseClick(cellsOf(sidebar)[2], Qt::LeftButton, {}, QPoint(1, 38));
    EXPECT_EQ(chosen, QList<Lens>{Lens::unmatched()});
    EXPECT_FALSE(shownTexts(sidebar).contains(u"CBE"_s)); // no bank rows in the rail
}

// Below 1,000 the count is exact. From there it is rounded, not cut, to one decimal that is kept
// even when zero: 1,049 gives 1.0k, 1,050 gives 1.1k and 99,999 goes up to 100.0k.
TEST_F(OverviewSidebarTest, AbbreviateKeepsOneDecimalOfThousands)
{
    const struct
    {
        qint64 count;
        QString shown;
    } cases[] = {
        {0, u"0"_s},         {999, u"999"_s},      {1000, u"1.0k"_s},
        {1049, u"1.0k"_s},   {1050, u"1.1k"_s},    {1234, u"1.2k"_s},
        {15500, u"15.5k"_s}, {99999, u"100.0k"_s}, {204816, u"204.8k"_s},
    };
    for (const auto &entry : cases)
        EXPECT_EQ(abbreviate(entry.count), entry.shown) << entry.count;
}

// Sums in the billions keep a gap from their labels and show whole, also where the list scrolls
// and its scroll bar takes some of the width.
TEST_F(OverviewSidebarTest, LargeSumsStandApartFromTheirLabels)
{
    load({{u"CBE"_s, u"Dear Abebe your Account 1*****1234 has been credited with ETB "
                     u"1,828,630,301.11 from Kebede Alemu."_s},
          {u"Wegagen"_s, u"ETB 987,654,321.09 was withdrawn from account 0131 at Bole ATM."_s}});
    OverviewSidebar sidebar(*model);
    const QScrollArea *scroll = sidebar.findChild<QScrollArea *>();
    for (const int height : {600, 200}) {
        SCOPED_TRACE(height);
        sidebar.resize(window_metrics::sidebarWidth, height);
        sidebar.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(scroll->verticalScrollBar()->isVisible(), height == 200);
        const int viewportRight =
            scroll->viewport()->mapTo(&sidebar, QPoint(0, 0)).x() + scroll->viewport()->width();
        for (const auto &[name, sum] : {std::pair(u"Paid"_s, u"987,654,321.09"_s),
                                        std::pair(u"Received"_s, u"1,828,630,301.11"_s)}) {
            const QLabel *label = labelShowing(sidebar, name);
            const QLabel *amount = labelShowing(sidebar, sum);
            if (!label || !amount) {
                ADD_FAILURE() << name.toStdString() << " or its sum " << sum.toStdString()
                              << " is not shown";
                continue;
            }
            const QRect labelBox(label->mapTo(&sidebar, QPoint(0, 0)), label->size());
            const QRect amountBox(amount->mapTo(&sidebar, QPoint(0, 0)), amount->size());
            EXPECT_GE(amountBox.left() - labelBox.right() - 1, 8) << name.toStdString();
            EXPECT_GE(amount->width(), amount->sizeHint().width()) << name.toStdString();
            EXPECT_LE(amountBox.right() + 1, viewportRight - 12) << name.toStdString();
        }
    }
}

// On the sample database, every bank of the catalog present, the full form fits the panes of the
// window at its first size (1240 by 760, less the toolbar, the status bar and two hairlines)
// without a scroll bar. Where it has to scroll, its end keeps a space of 16 below the last row.
TEST_F(OverviewSidebarTest, FitsTheFirstWindowAndScrollsToASpaceAtItsEnd)
{
    model = std::make_unique<AppModel>(ConfigDocuments::shipped(), preferences.get());
    model->setDatabasePath(DemoDatabase::temporaryCopy());
    loadToEnd();
    ASSERT_EQ(model->stats().byBank.size(), model->config().catalog().banks().size());
    OverviewSidebar sidebar(*model);
    const QScrollArea *scroll = sidebar.findChild<QScrollArea *>();
    sidebar.resize(window_metrics::sidebarWidth, 760 - 46 - 26 - 2);
    sidebar.show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());

    sidebar.resize(window_metrics::sidebarWidth, 400);
    QCoreApplication::processEvents();
    ASSERT_TRUE(scroll->verticalScrollBar()->isVisible());
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    const QLabel *lastRow = labelShowing(sidebar, u"Received"_s);
    ASSERT_NE(lastRow, nullptr);
    const QWidget *row = lastRow->parentWidget();
    const int rowBottom = row->mapTo(scroll->viewport(), QPoint(0, row->height())).y();
    EXPECT_EQ(scroll->viewport()->height() - rowBottom, 16);
}

TEST_F(OverviewSidebarTest, FollowsTheLoadedMessagesAndThePalette)
{
    OverviewSidebar sidebar(*model);
    // CBE has no row yet. The lens is kept all the same, and the row is selected as soon as a load
    // creates it.
    sidebar.setLens(Lens::bank(cbe));
    EXPECT_EQ(rowAt(sidebar, 0)->count(), u"0"_s);

    load({parsed(cbe), unmatched(cbe)});
    EXPECT_EQ(rowAt(sidebar, 0)->count(), u"2"_s);
    ASSERT_NE(rowAt(sidebar, 4), nullptr);
    EXPECT_EQ(rowAt(sidebar, 4)->count(), u"1/2"_s);
    EXPECT_EQ(selectedLenses(sidebar), QList<Lens>{Lens::bank(cbe)});

    // A log line or an activity alone counts nothing anew: the rows stay the same widgets.
    const QPointer<QWidget> firstRow = rowAt(sidebar, 0);
    model->log(u"a line"_s);
    EXPECT_EQ(rowAt(sidebar, 0), firstRow.data());

    // Appearance is shared by the whole process. The dark colours are only read here and compared
    // after light is back, so later tests start from the light palette.
    Appearance::instance().force(Brightness::dark);
    const QColor darkCaution = rowAt(sidebar, 4)->countColor();
    const QColor darkBar = sidebar.palette().color(QPalette::Window);
    Appearance::instance().force(Brightness::light);
    EXPECT_EQ(darkCaution, LedgerPalette::dark().caution);
    EXPECT_EQ(darkBar, LedgerPalette::dark().bar);
}
