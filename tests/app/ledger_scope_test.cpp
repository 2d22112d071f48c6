/*
 * Checks how a ledger state (filter, lens, bank choice, search and selection) becomes a scope over
 * one fixed list of six messages. The tests send states through derive() or deriveFromFacts(),
 * which index that list anew, and compare rows, counts or the selected row. Expected rows are
 * positions in the list, so adding or moving a message changes the numbers in the tests.
 */
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include <QList>
#include <QString>

#include "../support/qt_printing.h"
#include "app/ledger_scope.h"

using namespace korvis;
using namespace Qt::StringLiterals;

namespace {

// A rule index of -1 stands for no rule, so a matched message has to pass its own index, and its
// sender with it.
ScannedMessage message(qint64 rowId, MatchStatus status, std::optional<qint64> bankId,
                       const QString &body, const QString &sender = u"CBE"_s, int ruleIndex = -1)
{
    ScannedMessage result;
    result.ruleIndex = ruleIndex;
    result.rowId = rowId;
    result.status = status;
    result.bankId = bankId;
    result.sender = sender;
    result.body = body;
    result.receivedAt = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000);
    return result;
}

// Newest first, as a load leaves them: two banks, every status, two senders, and the rules that
// parsed the parsed ones.
const QList<ScannedMessage> &messages()
{
    // Row r holds the id 6 - r, so row 0 is id 6 and row 5 is id 1; tests on ids and tests on rows
    // read the same list.
    static const QList<ScannedMessage> list{
        message(6, MatchStatus::matched, 1, u"debited coffee"_s, u"CBE"_s, 0),
        message(5, MatchStatus::unmatched, 1, u"promo coffee"_s),
        message(4, MatchStatus::matched, 2, u"credited salary"_s, u"Awash"_s, 2),
        message(3, MatchStatus::unknownBank, std::nullopt, u"hello coffee"_s, u"Shop"_s),
        message(2, MatchStatus::unmatched, 2, u"notice"_s, u"Awash"_s),
        message(1, MatchStatus::matched, 1, u"debited rent"_s, u"CBE"_s, 0),
    };
    return list;
}

LedgerScope derive(const LedgerState &state)
{
    return deriveLedgerScope(messages(), SearchIndex(messages()), state);
}

// As a load hands the index over: its facts first, its texts later.
LedgerScope deriveFromFacts(const LedgerState &state)
{
    return deriveLedgerScope(messages(), SearchIndex::factsOf(messages()), state);
}

} // namespace

TEST(LedgerScope, NarrowsByFilterLensBankAndSearchInListOrder)
{
    struct Case
    {
        const char *name;
        // Designated initialisers must follow the order in which LedgerState declares its fields,
        // so moving a field there can stop these cases from compiling.
        LedgerState state;
        QList<qsizetype> visible;
    };
    // Coffee stands in rows 0, 1 and 3 and debited in rows 0 and 5, so the two terms together
    // leave row 0. Rule 0 parsed rows 0 and 5, and a search for rent narrows them to row 5.
    const QList<Case> cases{
        {"everything", {}, {0, 1, 2, 3, 4, 5}},
        {"status lens", {.lens = Lens::unmatched()}, {1, 4}},
        {"bank lens", {.lens = Lens::bank(2)}, {2, 4}},
        {"bank choice", {.narrowBankId = 1}, {0, 1, 5}},
        {"lens and bank choice", {.lens = Lens::parsed(), .narrowBankId = 1}, {0, 5}},
        {"search", {.query = u"coffee"_s}, {0, 1, 3}},
        {"search is trimmed", {.query = u"  coffee \n"_s}, {0, 1, 3}},
        {"blank search applies nothing", {.query = u" "_s}, {0, 1, 2, 3, 4, 5}},
        {"every term must match", {.query = u"coffee debited"_s}, {0}},
        {"excluded sender", {.filter = ExportFilter{.excluded = {u"CBE"_s}}}, {2, 3, 4}},
        {"search within the lens", {.lens = Lens::bank(1), .query = u"debited"_s}, {0, 5}},
        {"rule lens", {.lens = Lens::rule(0, u"#1"_s)}, {0, 5}},
        {"rule lens and search", {.lens = Lens::rule(0, u"#1"_s), .query = u"rent"_s}, {5}},
        {"rule that parsed nothing", {.lens = Lens::rule(1, u"#2"_s)}, {}},
    };
    // Compared as vectors: Qt 6.4 compares two empty lists with memcmp on null pointers, which
    // the undefined-behaviour sanitizer rejects.
    const auto rows = [](const QList<qsizetype> &list) {
        return std::vector<qsizetype>(list.begin(), list.end());
    };
    for (const Case &entry : cases) {
        EXPECT_EQ(rows(derive(entry.state).visibleRows), rows(entry.visible)) << entry.name;
        // Until the texts are laid out, the search reads the messages and finds the same.
        EXPECT_EQ(rows(deriveFromFacts(entry.state).visibleRows), rows(entry.visible))
            << entry.name << ", from the facts alone";
    }
}

TEST(LedgerScope, CountsAndExportScopeFollowTheFilterAlone)
{
    const LedgerScope narrowedByView =
        derive({.lens = Lens::bank(2), .narrowBankId = 2, .query = u"salary"_s});
    // Ids 6, 4 and 1 are matched, although the view itself shows id 4 alone.
    EXPECT_EQ(narrowedByView.readyCount, 3);
    EXPECT_EQ(narrowedByView.unmatchedCount, 2);
    EXPECT_EQ(narrowedByView.filterScope.size(), 6);

    const LedgerScope filtered = derive({.filter = ExportFilter{.excluded = {u"Awash"_s}}});
    EXPECT_EQ(filtered.readyCount, 2);
    EXPECT_EQ(filtered.unmatchedCount, 1);
    QList<QString> ids;
    for (const ScannedMessage &scoped : filtered.exportScope(messages()))
        ids.append(scoped.id());
    // Excluding Awash drops ids 4 and 2. Id 3, of no known bank, stays in the export although
    // neither count includes it.
    EXPECT_EQ(ids, (QList<QString>{u"6"_s, u"5"_s, u"3"_s, u"1"_s}));
}

TEST(LedgerScope, SelectionIsFoundInTheWholeListEvenWhenHidden)
{
    EXPECT_EQ(derive({.query = u"rent"_s, .selectedId = u"4"_s}).selectedRow, 2);
    EXPECT_EQ(derive({.selectedId = u"2"_s, .filter = ExportFilter{.excluded = {u"Awash"_s}}})
                  .selectedRow,
              4);
    // An unknown id and no id at all both give nullopt; 0 would name a real row.
    EXPECT_EQ(derive({.selectedId = u"99"_s}).selectedRow, std::nullopt);
    EXPECT_EQ(derive({}).selectedRow, std::nullopt);
}
