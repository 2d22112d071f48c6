#include "parsing/transaction.h"

#include <gtest/gtest.h>

using namespace korvis;
using namespace Qt::StringLiterals;

TEST(TransactionCounterparty, PrefersANonEmptyReceiver)
{
    struct Case
    {
        std::optional<QString> receiver;
        std::optional<QString> creditor;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {u"Shop"_s, u"Abebe"_s, u"Shop"_s},
        {u""_s, u"Abebe"_s, u"Abebe"_s},
        {std::nullopt, u"Abebe"_s, u"Abebe"_s},
        {u""_s, u""_s, std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt},
        {u" "_s, u"Abebe"_s, u" "_s}, // not trimmed here
    };
    for (const Case &test : cases) {
        Transaction transaction;
        transaction.receiver = test.receiver;
        transaction.creditor = test.creditor;
        EXPECT_EQ(transaction.counterparty(), test.expected);
    }
}

TEST(TransactionCredit, TypeUpperCasedContainsCredit)
{
    const std::pair<QString, bool> cases[] = {
        {u"credit transfer"_s, true}, {u"CREDIT"_s, true}, {u"Credited"_s, true},
        {u"DEBIT"_s, false},          {u""_s, false},      {u"transfer"_s, false},
    };
    for (const auto &[type, credit] : cases)
        EXPECT_EQ(isCreditType(type), credit) << type.toStdString();
}

TEST(MatchStatusText, WrittenForms)
{
    EXPECT_EQ(matchStatusText(MatchStatus::matched), u"matched"_s);
    EXPECT_EQ(matchStatusText(MatchStatus::unmatched), u"unmatched"_s);
    EXPECT_EQ(matchStatusText(MatchStatus::unknownBank), u"unknownBank"_s);
}
