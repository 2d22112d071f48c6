/*
 * Pins down how a parsed transaction, and the message that holds it, store and report their
 * values. Most tests walk a table of cases, and those for the fields assign a value to a fresh
 * Transaction and read it back. Texts, amounts and times must keep absence apart from values that
 * could pass for it, such as an empty text, a NaN or the epoch. The rest covers the counterparty,
 * the credit check, the status names, copying and the message id.
 */
#include <bit>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "parsing/scanned_message.h"

using namespace korvis;
using namespace Qt::StringLiterals;

// An empty receiver counts as missing and gives way to the creditor. When both are empty or
// absent, the result is no value rather than an empty text.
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
    // "Credited" passes because its upper-cased form, CREDITED, contains CREDIT; the word need not
    // stand alone.
    for (const auto &[type, credit] : cases)
        EXPECT_EQ(isCreditType(type), credit) << type.toStdString();
}

TEST(MatchStatusText, WrittenForms)
{
    EXPECT_EQ(matchStatusText(MatchStatus::matched), u"matched"_s);
    EXPECT_EQ(matchStatusText(MatchStatus::unmatched), u"unmatched"_s);
    EXPECT_EQ(matchStatusText(MatchStatus::unknownBank), u"unknownBank"_s);
}

// Files write null for an absent text and "" for an empty one: the compact fields must keep the
// two apart whatever QString they are given, a null one included.
TEST(TransactionFields, KeepAbsentApartFromEmpty)
{
    struct Case
    {
        std::optional<QString> given;
        std::optional<QString> kept;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {u""_s, u""_s},
        {QString(), u""_s}, // present though null
        {u"FT24065ABCDE"_s, u"FT24065ABCDE"_s},
    };
    for (const Case &test : cases) {
        Transaction transaction;
        transaction.reference = test.given;
        // Goes through the field's conversion back to std::optional. Null and empty QStrings
        // compare equal, so either would do for a text that is present but empty.
        const std::optional<QString> kept = transaction.reference;
        EXPECT_EQ(kept, test.kept);
        EXPECT_EQ(transaction.reference.has_value(), test.kept.has_value());
    }
}

TEST(TransactionFields, KeepEveryAmountPresent)
{
    // The bit pattern named for no value. Given as an amount, it must still read as present.
    const double marker = std::bit_cast<double>(MarkedNanIsNone::noneBits);
    for (const double given : {0.0, -0.0, 1.74, std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::quiet_NaN(), marker}) {
        Transaction transaction;
        transaction.vat = given;
        // Asserted rather than expected, because the checks below dereference the field.
        ASSERT_TRUE(transaction.vat.has_value()) << given;
        // A NaN equals nothing, itself included, so it only has to stay a NaN and its bits may
        // change. The others are compared by their bits, since == would take -0.0 for 0.0.
        if (std::isnan(given))
            EXPECT_TRUE(std::isnan(*transaction.vat));
        else
            EXPECT_EQ(std::bit_cast<quint64>(*transaction.vat), std::bit_cast<quint64>(given));
    }
    Transaction transaction;
    // Only an empty optional leaves the field without a value, unlike every double tried above.
    transaction.vat = std::optional<double>();
    EXPECT_FALSE(transaction.vat.has_value());
}

// A time is kept as given, in its own zone; an invalid one, which says no more than none, is
// none.
TEST(TransactionFields, KeepEveryValidTime)
{
    const QDateTime utc = QDateTime::fromMSecsSinceEpoch(1'709'622'422'450, Qt::UTC);
    const QDateTime local = utc.toLocalTime();
    const QDateTime epoch = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    // The epoch is 0 milliseconds, which must not be mistaken for no time.
    for (const QDateTime &given : {utc, local, epoch}) {
        Transaction transaction;
        transaction.timestamp = std::optional(given);
        ASSERT_TRUE(transaction.timestamp.has_value());
        EXPECT_EQ(*transaction.timestamp, given);
        // QDateTime's == compares instants, so utc and local count as equal; a lost zone would
        // show only here.
        EXPECT_EQ(transaction.timestamp->timeSpec(), given.timeSpec());
    }
    Transaction transaction;
    EXPECT_FALSE(transaction.timestamp.has_value());
    transaction.timestamp = std::optional(QDateTime());
    EXPECT_FALSE(transaction.timestamp.has_value());
}

TEST(ScannedMessageCopy, OwnsItsTransaction)
{
    ScannedMessage original;
    original.transaction = Transaction{.amount = 10, .reference = u"A"_s};
    ScannedMessage copy = original;
    // Changes made through the copy must not reach the original, as they would if the two shared
    // one transaction.
    copy.transaction->amount = 20;
    copy.transaction->reference = std::nullopt;
    EXPECT_EQ(original.transaction->amount, 10);
    EXPECT_EQ(original.transaction->reference, u"A"_s);

    // Assigning an empty message drops the copy's transaction and leaves the original's alone.
    copy = ScannedMessage();
    EXPECT_FALSE(copy.transaction);
    EXPECT_TRUE(original.transaction);
}

TEST(ScannedMessageId, IsTheRowIdInDecimal)
{
    const std::pair<qint64, QString> cases[] = {
        {0, u"0"_s},
        {12, u"12"_s},
        {-5, u"-5"_s},
        {std::numeric_limits<qint64>::max(), u"9223372036854775807"_s},
    };
    for (const auto &[rowId, id] : cases) {
        ScannedMessage message;
        message.rowId = rowId;
        EXPECT_EQ(message.id(), id);
        EXPECT_TRUE(message.hasId(id)) << id.toStdString();
        // Only the exact decimal form is accepted: for row 12, neither "012" nor "1" will do. For
        // row 0 the chopped id is an empty text, which must not match either.
        EXPECT_FALSE(message.hasId(u"0"_s + id)) << id.toStdString();
        EXPECT_FALSE(message.hasId(id.chopped(1))) << id.toStdString();
    }
}
