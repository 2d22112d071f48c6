/*
 * Checks when a lens or bank choice that the sidebar does not show gets a chip, what the chip
 * says, and what state is left once it is removed. Each case runs lensChip() on a state, passes
 * the same state through withoutLensChip(), and then asks sidebarScope() and lensChip() about the
 * result. The banks and rules that give chips their words come from one small configuration,
 * parsed on first use.
 */
#include <optional>
#include <ostream>

#include <gtest/gtest.h>

#include <QString>

#include "../support/qt_printing.h"
#include "app/lens_chip.h"

using namespace korvis;
using namespace Qt::StringLiterals;

namespace korvis {

// GoogleTest finds this through the namespace of LensChip, so it has to stand in korvis. The
// suffix tells apart two chips that share a text but differ in namesBankChoice.
void PrintTo(const LensChip &chip, std::ostream *out)
{
    PrintTo(chip.text, out);
    *out << (chip.namesBankChoice ? " with the bank choice" : "");
}

} // namespace korvis

namespace {

// CBE and Awash; rule #1 is CBE's with a description that names its bank, #2 Awash's with one
// that does not, #3 CBE's without one, and #4 belongs to bank 9, which the catalog lacks.
const ParsingConfig &config()
{
    // The second raw string needs the json delimiter because its patterns contain a closing
    // bracket followed by a quote, which would end a plain one. Lens::rule() counts from 0 in this
    // list while chips count from 1: index 2 is shown as #3.
    static const ParsingConfig parsed = ParsingConfig::fromJsonStrings(
        uR"([{"id": 1, "name": "Commercial Bank of Ethiopia", "shortName": "CBE", "codes": ["CBE"]},
             {"id": 2, "name": "Awash Bank", "shortName": "Awash", "codes": ["Awash"]}])"_s,
        uR"json([{"bankId": 1, "type": "CREDIT", "description": "CBE: salary credited",
              "regex": "credited (?<amount>\\d+)"},
             {"bankId": 2, "type": "DEBIT", "description": "Outgoing transfer",
              "regex": "sent (?<amount>\\d+)"},
             {"bankId": 1, "type": "DEBIT", "regex": "paid (?<amount>\\d+)"},
             {"bankId": 9, "type": "DEBIT", "description": "Nine: debit",
              "regex": "nine (?<amount>\\d+)"}])json"_s);
    return parsed;
}

// The state after the sidebar chose `sidebar` and, when given, something else took over.
LedgerState chosen(const Lens &sidebar, std::optional<Lens> inForce = std::nullopt,
                   std::optional<qint64> bank = std::nullopt)
{
    // Without inForce, the sidebar's lens is also the one in force, so no other lens stands over
    // it.
    return {.lens = inForce.value_or(sidebar), .sidebarLens = sidebar, .narrowBankId = bank};
}

} // namespace

TEST(LensChip, NamesWhatNarrowsBeyondTheSidebarAndRemovesIt)
{
    struct Case
    {
        const char *name;
        LedgerState state;
        SidebarForm form;
        std::optional<LensChip> chip;
        // Once removed: the lens in force, which the sidebar then shows, and the bank choice.
        Lens lensAfter;
        // Cases that leave this out expect no bank choice afterwards.
        std::optional<qint64> bankAfter;
    };
    // The form decides where removal leads. With rule index 1 over a lens on bank 1, the full
    // sidebar goes back to that bank, while the rail leaves it out and falls back to all messages.
    const Case cases[] = {
        {"all messages", chosen(Lens::all()), SidebarForm::full, std::nullopt, Lens::all()},
        {"a status the sidebar shows", chosen(Lens::parsed()), SidebarForm::rail, std::nullopt,
         Lens::parsed()},
        {"a bank the full sidebar lists", chosen(Lens::bank(1)), SidebarForm::full, std::nullopt,
         Lens::bank(1)},
        {"a bank the rail leaves out", chosen(Lens::bank(2)), SidebarForm::rail,
         LensChip{u"Awash"_s}, Lens::all()},
        {"a rule whose description names its bank", chosen(Lens::all(), Lens::rule(0, {})),
         SidebarForm::full, LensChip{u"CBE: salary credited"_s}, Lens::all()},
        {"a rule over a bank of the sidebar", chosen(Lens::bank(1), Lens::rule(1, {})),
         SidebarForm::full, LensChip{u"Awash · Outgoing transfer"_s}, Lens::bank(1)},
        {"a rule over a bank the rail leaves out", chosen(Lens::bank(1), Lens::rule(1, {})),
         SidebarForm::rail, LensChip{u"Awash · Outgoing transfer"_s}, Lens::all()},
        {"a rule without a description", chosen(Lens::parsed(), Lens::rule(2, {})),
         SidebarForm::full, LensChip{u"CBE · #3"_s}, Lens::parsed()},
        {"a rule of a bank the catalog lacks", chosen(Lens::all(), Lens::rule(3, {})),
         SidebarForm::full, LensChip{u"9 · Nine: debit"_s}, Lens::all()},
        {"a rule the configuration no longer holds", chosen(Lens::all(), Lens::rule(7, {})),
         SidebarForm::full, LensChip{u"Rule #8"_s}, Lens::all()},
        {"a bank's unmatched messages", chosen(Lens::all(), Lens::unmatched(), 1),
         SidebarForm::full, LensChip{u"Unmatched · CBE"_s, true}, Lens::all()},
        {"a bank's unmatched messages over a bank lens",
         chosen(Lens::bank(2), Lens::unmatched(), 1), SidebarForm::full,
         LensChip{u"Unmatched · CBE"_s, true}, Lens::bank(2)},
        {"unmatched messages once the bank choice went", chosen(Lens::all(), Lens::unmatched()),
         SidebarForm::full, LensChip{u"Unmatched"_s}, Lens::all()},
        // The sidebar shows Unmatched and the bank button the bank: both visible already.
        {"a bank's unmatched messages over the unmatched lens",
         chosen(Lens::unmatched(), Lens::unmatched(), 1), SidebarForm::full, std::nullopt,
         Lens::unmatched(), 1},
    };
    for (const Case &entry : cases) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(lensChip(entry.state, entry.form, config()), entry.chip);
        // Where no chip is expected, removal must leave the state's lens and bank choice as they
        // were.
        const LedgerState removed = withoutLensChip(entry.state, entry.form);
        EXPECT_EQ(removed.lens, entry.lensAfter);
        EXPECT_EQ(sidebarScope(removed, entry.form), entry.lensAfter);
        EXPECT_EQ(removed.narrowBankId, entry.bankAfter);
        // One removal has to be enough: a second chip would mean that something still narrows
        // beyond the sidebar.
        EXPECT_EQ(lensChip(removed, entry.form, config()), std::nullopt);
    }
}
