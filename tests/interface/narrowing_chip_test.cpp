/*
 * Drives a whole RootView and checks that the lens in force is told consistently by the chip, the
 * title, the bank button and the sidebar. The fixture loads four messages before a test builds its
 * root, and static helpers then look widgets up in that root. The tests narrow through the root's
 * own setters, then undo the narrowing through the chip's cross, by mouse or keyboard, or by
 * setting another lens. The table tests build a new root for each case, so no lens or search
 * carries over to the next.
 */
#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTest>

#include "../support/qt_printing.h"
#include "app/lens_chip.h"
#include "interface/kit/bar_button.h"
#include "interface/kit/empty_pane.h"
#include "interface/kit/filter_chip.h"
#include "interface/kit/focus_ring.h"
#include "interface/overview_sidebar.h"
#include "interface/root_view.h"
#include "interface/sidebar_row.h"
#include "root_view_fixture.h"

using namespace korvis;
using namespace korvis::ui;
using namespace korvis::testing;
using namespace Qt::StringLiterals;

namespace {

class NarrowingChip : public RootViewFixture
{
protected:
    // A CBE debit (rule #1), a CBE notice no rule reads, a Wegagen withdrawal (rule #3) and a
    // shop's message; no CBE credit, so rule #2 parsed nothing.
    void SetUp() override
    {
        RootViewFixture::SetUp();
        // Rules are numbered from one in the comment above but from zero in lenses: rule #2, which
        // parsed nothing, is Lens::rule(1, {}). Bank 1 is CBE and bank 2 is Wegagen.
        load({{u"CBE"_s, cbeDebitText},
              {u"CBE"_s, u"CBE notice: branch hours change"_s},
              {u"Wegagen"_s, u"ETB 200.00 was withdrawn from account 1234 at Bole ATM."_s},
              {u"Shop"_s, u"See you at six."_s}});
    }

    // The chip is expected to exist even when nothing narrows, so tests ask whether it is visible,
    // not whether it is found.
    static FilterChip *chipOf(const RootView &root)
    {
        return root.findChild<FilterChip *>(u"lensChip"_s);
    }

    static QString titleOf(const RootView &root)
    {
        return root.findChild<QLabel *>(u"titleLabel"_s)->text();
    }

    // The lens of the sidebar's selected row or item; none when none is.
    static std::optional<Lens> sidebarSelection(const RootView &root)
    {
        // LensCell is the base of both the full rows and the rail's items, so one search serves
        // either window width. It stops at the first selected cell.
        for (const LensCell *cell : root.findChild<OverviewSidebar *>()->findChildren<LensCell *>())
            if (cell->isSelected())
                return cell->lens();
        // An empty optional equals no lens, so a comparison with an expected lens fails when
        // nothing is selected.
        return std::nullopt;
    }

    // The offscreen platform keeps no window active across synthetic keys: each key goes to
    // the focused widget with its window made active, as on a desktop.
    static void press(QWidget &window, Qt::Key key)
    {
        // This has to come before focusWidget(), which reports the focus of the active window and
        // would be null without one.
        QApplication::setActiveWindow(&window);
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : &window, key);
        QCoreApplication::processEvents();
    }
};

// A hidden button needs only {false}: its label and enabled state are then not compared.
struct BankButtonLook
{
    bool visible;
    bool enabled = true;
    QString label;
};

} // namespace

TEST_F(NarrowingChip, NamesWhatTheSidebarDoesNotShowAndItsCrossGoesBackToTheSidebar)
{
    struct Case
    {
        const char *name;
        QSize size;
        std::function<void(RootView &)> narrow;
        // Without a value, the chip must be hidden and the case ends before the cross is pressed.
        std::optional<QString> chip;
        QString title;
        BankButtonLook bankButton;
        // The lens in force once the chip's × is pressed, which the sidebar then shows.
        Lens lensAfter;
    };
    // At this width the sidebar lists the banks; at the narrower one below it is a rail without
    // them, so the same bank lens moves into the chip.
    const QSize wide(1240, 700);
    const QSize mid(1000, 700);
    const Case cases[] = {
        {"a status lens the sidebar shows",
         wide,
         [](RootView &root) { root.setLens(Lens::parsed()); },
         std::nullopt,
         u"Parsed"_s,
         {true, true, u"All banks"_s},
         Lens::parsed()},
        {"a bank lens the sidebar lists",
         wide,
         [](RootView &root) { root.setLens(Lens::bank(1)); },
         std::nullopt,
         u"CBE"_s,
         {false},
         Lens::bank(1)},
        {"a bank lens the rail leaves out",
         mid,
         [](RootView &root) { root.setLens(Lens::bank(1)); },
         u"CBE"_s,
         u"All Messages"_s,
         {false},
         Lens::all()},
        {"a rule chosen in the rules sheet",
         wide,
         [](RootView &root) { root.setLens(Lens::rule(0, {})); },
         u"CBE: debited with charges"_s,
         u"All Messages"_s,
         {true, false, u"CBE"_s},
         Lens::all()},
        {"a rule chosen over a bank lens",
         wide,
         [](RootView &root) {
             // The order matters: the bank lens set first stays underneath the rule. The title
             // keeps saying Wegagen while the chip names a CBE rule, and the cross returns to bank
             // 2 instead of all messages.
             root.setLens(Lens::bank(2));
             root.setLens(Lens::rule(0, {}));
         },
         u"CBE: debited with charges"_s,
         u"Wegagen"_s,
         {true, false, u"CBE"_s},
         Lens::bank(2)},
        {"a bank's unmatched messages chosen in the rules sheet",
         mid,
         [](RootView &root) { root.showUnmatchedOf(1); },
         u"Unmatched · CBE"_s,
         u"All Messages"_s,
         {true, true, u"CBE"_s},
         Lens::all()},
    };
    for (const Case &entry : cases) {
        SCOPED_TRACE(entry.name);
        const auto root = makeRoot(entry.size);
        entry.narrow(*root);
        FilterChip *chip = chipOf(*root);
        ASSERT_TRUE(chip);
        EXPECT_EQ(chip->isVisible(), entry.chip.has_value());
        if (entry.chip)
            EXPECT_EQ(chip->text(), *entry.chip);
        EXPECT_EQ(titleOf(*root), entry.title);
        const auto *bankButton = root->findChild<BarButton *>(u"bankButton"_s);
        EXPECT_EQ(bankButton->isVisible(), entry.bankButton.visible);
        if (entry.bankButton.visible) {
            EXPECT_EQ(bankButton->isEnabled(), entry.bankButton.enabled);
            EXPECT_EQ(bankButton->label(), entry.bankButton.label);
        }
        if (!entry.chip)
            continue;
        EXPECT_EQ(chip->removeButton()->accessibleName(), u"Remove filter"_s);
        QTest::mouseClick(chip->removeButton(), Qt::LeftButton);
        EXPECT_EQ(root->state().lens, entry.lensAfter);
        // Showing one bank's unmatched messages narrows by a bank as well as a lens, so the cross
        // must clear both.
        EXPECT_EQ(root->state().narrowBankId, std::nullopt);
        EXPECT_EQ(sidebarSelection(*root), entry.lensAfter);
        EXPECT_FALSE(chip->isVisible());
        // Removing the chip leaves the title as it was: for the rule over bank 2 it reads Wegagen
        // before and after.
        EXPECT_EQ(titleOf(*root), lensTitle(entry.lensAfter, model->config().catalog()));
    }
}

TEST_F(NarrowingChip, TheSidebarKeepsItsLensSelectedWhileARuleNarrows)
{
    const auto root = makeRoot();
    root->setLens(Lens::bank(2));
    root->setLens(Lens::rule(0, {}));
    EXPECT_EQ(sidebarSelection(*root), Lens::bank(2));
    // The rule replaces the bank lens in choosing rows. If both applied, a CBE rule within Wegagen
    // would leave none instead of one. The assertion also guards the index below.
    ASSERT_EQ(root->scope().visibleRows.size(), 1);
    EXPECT_EQ(model->messages()[root->scope().visibleRows[0]].ruleIndex, 0);
    // A tap in the sidebar is a choice of its own, which ends the rule's narrowing.
    root->setLens(Lens::unmatched());
    EXPECT_FALSE(chipOf(*root)->isVisible());
    EXPECT_EQ(sidebarSelection(*root), Lens::unmatched());
}

TEST_F(NarrowingChip, TabReachesTheCrossWithARingAndSpaceRemovesTheChip)
{
    const auto root = makeRoot();
    root->setLens(Lens::rule(0, {}));
    QAbstractButton *cross = chipOf(*root)->removeButton();
    // Starts the focus one stop before the cross, so that a single Tab must land on it.
    root->findChild<BarButton *>(u"readButton"_s)->setFocus(Qt::TabFocusReason);
    press(*root, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), cross) << "the × comes right after the read button";
    EXPECT_EQ(FocusRing::target(), cross);
    press(*root, Qt::Key_Space);
    EXPECT_EQ(root->state().lens, Lens::all());
    EXPECT_FALSE(chipOf(*root)->isVisible());
}

TEST_F(NarrowingChip, NothingMatchesSaysWhatToUndo)
{
    struct Case
    {
        const char *name;
        std::function<void(RootView &)> narrow;
        QString text;
    };
    const Case cases[] = {
        {"a search", [](RootView &root) { root.setQuery(u"no such words"_s); },
         u"No message matches the search. Clear it to see every message again."_s},
        {"a rule that parsed nothing", [](RootView &root) { root.setLens(Lens::rule(1, {})); },
         u"No message passes the “CBE: credited” filter. Remove it to go back to All Messages."_s},
        {"the filter alone",
         [](RootView &root) {
             // The start date has to lie after every loaded message, so that the filter alone
             // empties the list.
             root.setFilter({.fromEnabled = true, .from = QDateTime(QDate(2030, 1, 1), QTime())});
         },
         u"Every message is filtered out. Widen the date range, re-enable a sender, or clear the "
         "search."_s},
        {"a rule and a search",
         [](RootView &root) {
             // The rule alone would keep the CBE debit, which the search then drops, so the text
             // has to offer both ways out.
             root.setLens(Lens::rule(0, {}));
             root.setQuery(u"Wegagen"_s);
         },
         u"The “CBE: debited with charges” filter and the search leave no message. Remove “CBE: "
         "debited with charges” or clear the search."_s},
    };
    for (const Case &entry : cases) {
        SCOPED_TRACE(entry.name);
        const auto root = makeRoot();
        entry.narrow(*root);
        const auto *pane = root->findChild<EmptyPane *>(u"nothingMatches"_s);
        ASSERT_TRUE(pane->isVisible());
        EXPECT_EQ(pane->body(), entry.text);
    }
}
