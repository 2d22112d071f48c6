/*
 * Feeds hand-made messages to Stats and checks the counts by status, the credit and debit sums,
 * and the tally for each bank.
 */
#include <gtest/gtest.h>

#include "app/stats.h"

using namespace korvis;
using namespace Qt::StringLiterals;

namespace {

// Type and amount count only for a matched message; with another status no transaction is set and
// both are ignored.
ScannedMessage message(MatchStatus status, std::optional<qint64> bankId = std::nullopt,
                       const QString &type = QString(), double amount = 0)
{
    ScannedMessage scanned;
    scanned.status = status;
    scanned.bankId = bankId;
    if (status == MatchStatus::matched) {
        Transaction transaction;
        transaction.type = type;
        transaction.amount = amount;
        scanned.transaction = transaction;
    }
    return scanned;
}

} // namespace

TEST(Stats, EmptyListHasNothing)
{
    const Stats stats({});
    EXPECT_EQ(stats.total, 0);
    EXPECT_EQ(stats.parsed + stats.unmatched + stats.nonBank, 0);
    EXPECT_EQ(stats.debitTotal, 0.0);
    EXPECT_EQ(stats.creditTotal, 0.0);
    EXPECT_TRUE(stats.byBank.empty());
}

TEST(Stats, SplitsMoneyByTheCreditTestAndTalliesBanksInFirstSeenOrder)
{
    // Credits are 100 + 20.5 = 120.5, whatever the case or ending of the word. An empty type and
    // "transfer" fall to the debits. Bank 7 comes first because its message does, not by number.
    const Stats stats({
        message(MatchStatus::matched, 7, u"credited"_s, 100),
        message(MatchStatus::matched, 3, u"Credit"_s, 20.5),
        message(MatchStatus::unmatched, 7),
        message(MatchStatus::matched, 3, u"DEBIT"_s, 40),
        message(MatchStatus::matched, 7, QString(), 1),
        message(MatchStatus::matched, 7, u"transfer"_s, -2),
        message(MatchStatus::unknownBank),
    });
    EXPECT_EQ(stats.total, 7);
    EXPECT_EQ(stats.parsed, 5);
    EXPECT_EQ(stats.unmatched, 1);
    EXPECT_EQ(stats.nonBank, 1);
    EXPECT_EQ(stats.creditTotal, 120.5);
    EXPECT_EQ(stats.debitTotal, 39.0); // signs kept: 40 + 1 - 2
    ASSERT_EQ(stats.byBank.size(), 2u);
    EXPECT_EQ(stats.byBank[0].first, 7);
    // Four messages name bank 7, and three of them matched.
    EXPECT_EQ(stats.byBank[0].second, (BankTally{4, 3}));
    EXPECT_EQ(stats.byBank[1].first, 3);
    EXPECT_EQ(stats.byBank[1].second, (BankTally{2, 2}));
    // A bank that no message names has no tally, not one of zeros.
    EXPECT_EQ(stats.tallyOf(99), nullptr);
}
