/*
 * Checks the sentence that explains an empty ledger when something narrows it. Each case gives
 * nothingMatchesText() a state, a sidebar form and the configuration, and expects a text that
 * names what narrows and how to undo it. No message list is passed in, so the wording rests on
 * these three and not on which condition really removed the messages.
 */
#include <gtest/gtest.h>

#include <QString>

#include "../support/qt_printing.h"
#include "app/nothing_matches.h"

using namespace korvis;
using namespace Qt::StringLiterals;

namespace {

// Bank 2 has no rule, yet a lens or bank choice on it can be named, because the short name comes
// from the bank list.
const ParsingConfig &config()
{
    // The json delimiter keeps the bracket and quote that end the pattern from closing the raw
    // string.
    static const ParsingConfig parsed = ParsingConfig::fromJsonStrings(
        uR"([{"id": 1, "name": "Commercial Bank of Ethiopia", "shortName": "CBE", "codes": ["CBE"]},
             {"id": 2, "name": "Awash Bank", "shortName": "Awash", "codes": ["Awash"]}])"_s,
        uR"json([{"bankId": 1, "type": "CREDIT", "description": "CBE: salary credited",
                  "regex": "credited (?<amount>\\d+)"}])json"_s);
    return parsed;
}

// The day itself appears in no expected text; it gives the enabled date bounds a valid value.
const QDateTime someDay(QDate(2025, 3, 1), QTime(12, 0));

} // namespace

TEST(NothingMatches, SaysWhatToUndoForWhatNarrows)
{
    // The lens points at the rule by index; the name in the expected texts is the description
    // found at that index in the configuration.
    const Lens rule = Lens::rule(0, {});
    struct Case
    {
        const char *name;
        LedgerState state;
        // Decides whether a bank lens belongs to the sidebar or needs a chip: bank 2 on the rail
        // is undone by removing its chip, bank 1 on the full sidebar by choosing All messages.
        SidebarForm form;
        QString text;
    };
    // A filter on its own gets one fixed sentence, whether dates, senders or both are set. Beside
    // another cause, the part that is set is named instead: the date range or the senders left
    // out. Two causes are joined by "and" and their remedies by "or", in the same order; three
    // take commas.
    const Case cases[] = {
        {"the filter's dates",
         {.filter = {.fromEnabled = true, .from = someDay}},
         SidebarForm::full,
         u"Every message is filtered out. Widen the date range, re-enable a sender, or clear the "
         "search."_s},
        {"the filter's senders and dates",
         {.filter = {.toEnabled = true, .to = someDay, .excluded = {u"CBE"_s}}},
         SidebarForm::full,
         u"Every message is filtered out. Widen the date range, re-enable a sender, or clear the "
         "search."_s},
        {"the search",
         {.query = u"telebirr"_s},
         SidebarForm::full,
         u"No message matches the search. Clear it to see every message again."_s},
        {"a rule",
         {.lens = rule},
         SidebarForm::full,
         u"No message passes the “CBE: salary credited” filter. Remove it to go back to All "
         "Messages."_s},
        {"a bank's unmatched messages over a bank lens",
         {.lens = Lens::unmatched(), .sidebarLens = Lens::bank(2), .narrowBankId = 1},
         SidebarForm::full,
         u"No message passes the “Unmatched · CBE” filter. Remove it to go back to Awash."_s},
        {"a bank lens the rail leaves out",
         {.lens = Lens::bank(2), .sidebarLens = Lens::bank(2)},
         SidebarForm::rail,
         u"No message passes the “Awash” filter. Remove it to go back to All Messages."_s},
        {"the sidebar's lens",
         {.lens = Lens::parsed(), .sidebarLens = Lens::parsed()},
         SidebarForm::rail,
         u"Parsed holds no message. Choose All messages in the sidebar to see every message."_s},
        {"the bank menu",
         {.narrowBankId = 2},
         SidebarForm::full,
         u"No message is Awash’s. Choose All banks in the bank menu to see every bank’s."_s},
        {"a search of spaces only narrows nothing",
         {.query = u"  "_s, .filter = {.excluded = {u"CBE"_s}}},
         SidebarForm::full,
         u"Every message is filtered out. Widen the date range, re-enable a sender, or clear the "
         "search."_s},
        {"the search and the dates",
         {.query = u"telebirr"_s, .filter = {.fromEnabled = true, .from = someDay}},
         SidebarForm::full,
         u"The search and the date range leave no message. Clear the search or widen the date "
         "range."_s},
        {"a rule, the search and the senders",
         {.lens = rule, .query = u"salary"_s, .filter = {.excluded = {u"CBE"_s}}},
         SidebarForm::full,
         u"The “CBE: salary credited” filter, the search, and the senders left out leave no "
         "message. Remove “CBE: salary credited”, clear the search, or re-enable a sender."_s},
        // The chip names the bank choice, so the bank is not named again.
        {"a bank's unmatched messages and the search",
         {.lens = Lens::unmatched(), .narrowBankId = 1, .query = u"notice"_s},
         SidebarForm::full,
         u"The “Unmatched · CBE” filter and the search leave no message. Remove “Unmatched · CBE” "
         "or clear the search."_s},
        {"a bank lens and the dates",
         {.lens = Lens::bank(1),
          .sidebarLens = Lens::bank(1),
          .filter = {.fromEnabled = true, .from = someDay, .toEnabled = true, .to = someDay}},
         SidebarForm::full,
         u"The sidebar’s CBE and the date range leave no message. Choose All messages in the "
         "sidebar or widen the date range."_s},
        {"a status lens and a bank choice",
         {.lens = Lens::unmatched(), .sidebarLens = Lens::unmatched(), .narrowBankId = 2},
         SidebarForm::full,
         u"The sidebar’s Unmatched and the bank choice Awash leave no message. Choose All messages "
         "in the sidebar or choose All banks in the bank menu."_s},
    };
    // The case name is needed to tell failures apart, as three of the cases expect the same text.
    for (const Case &entry : cases)
        EXPECT_EQ(nothingMatchesText(entry.state, entry.form, config()), entry.text) << entry.name;
}
