/*
 * Checks two counts over one small load of messages: how each rule fared, and how many messages of
 * each bank no rule parsed. The same bank and rule documents feed both the parse and the config,
 * so the statistics line up with the rules by index. The expected numbers follow from the rule
 * order and the texts in loaded(), so changing either means recounting them.
 */
#include <gtest/gtest.h>

#include "parsing/config.h"
#include "parsing/parse_worker.h"
#include "parsing/rule_statistics.h"

using namespace korvis;
using namespace Qt::StringLiterals;

namespace {

const QString banks = uR"j([
    {"id": 1, "shortName": "CBE", "codes": ["CBE"]},
    {"id": 2, "shortName": "Plain", "codes": ["PLAIN"]},
    {"id": 3, "shortName": "Quiet", "codes": ["QUIET"]}
])j"_s;

// Bank 1: a payment rule, a broken one, a receipt rule; bank 2: one rule; bank 3: none.
const QString rules = uR"j([
    {"bankId": 1, "type": "DEBIT", "regex": "paid (?<amount>\\d+)"},
    {"bankId": 1, "type": "DEBIT", "regex": "(?<amount>\\d+"},
    {"bankId": 1, "type": "CREDIT", "regex": "got (?<amount>\\d+)"},
    {"bankId": 2, "type": "DEBIT", "regex": "paid (?<amount>\\d+)"}
])j"_s;

QList<ScannedMessage> loaded()
{
    return parseMessages({banks,
                          rules,
                          {{1, u"CBE"_s, u"paid 5"_s, 9000},
                           {2, u"CBE"_s, u"paid 6"_s, 8000},
                           {3, u"CBE"_s, u"got 7"_s, 7000},
                           {4, u"CBE"_s, u"hello"_s, 6000},
                           {5, u"PLAIN"_s, u"hi"_s, 5000},
                           {6, u"QUIET"_s, u"a"_s, 4000},
                           {7, u"QUIET"_s, u"b"_s, 3000},
                           {8, u"Mom"_s, u"paid 1"_s, 2000}}});
}

} // namespace

// A rule is tried on its bank's messages that no rule before it parsed.
TEST(RuleStatistics, CountParsedTriedAndGaveUpPerRule)
{
    const ParsingConfig config = ParsingConfig::fromJsonStrings(banks, rules);
    // The argument {{2, 3}} says rule 2 gave up three times. Rule 0 is tried on all four CBE
    // messages and parses 1 and 2; the broken rule 1 is tried on none; rule 2 gets the remaining 3
    // and 4 and parses 3.
    const std::vector<RuleStatistics> statistics =
        ruleStatistics(config.patterns(), loaded(), {{2, 3}});
    // Stops here on a wrong size, since the loop below would read past the four expected rows.
    ASSERT_EQ(statistics.size(), 4u);
    const struct
    {
        qsizetype parsed, tried, gaveUp;
    } expected[] = {{2, 4, 0}, {0, 0, 0}, {1, 2, 3}, {0, 1, 0}};
    for (std::size_t index = 0; index < statistics.size(); ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(statistics[index].parsed, expected[index].parsed);
        EXPECT_EQ(statistics[index].tried, expected[index].tried);
        EXPECT_EQ(statistics[index].gaveUp, expected[index].gaveUp);
    }
}

TEST(RuleStatistics, UnmatchedByBankPutTheBiggestGapFirst)
{
    // Each pair is a bank id and its count: bank 3 has messages 6 and 7, bank 1 has 4, bank 2 has
    // 5. Message 8 comes from no listed bank and is left out.
    EXPECT_EQ(unmatchedByBank(loaded()), (std::vector<UnmatchedCount>{{3, 2}, {1, 1}, {2, 1}}));
}
