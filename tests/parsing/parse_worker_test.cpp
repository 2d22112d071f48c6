#include <gtest/gtest.h>

#include "parsing/config_documents.h"
#include "parsing/config_error.h"
#include "parsing/parse_worker.h"
#include "parsing/sample_messages.h"
#include "text/apple_epoch.h"

using namespace korvis;
using namespace Qt::StringLiterals;

namespace {

const QString banks = uR"j([{"id": 3, "shortName": "", "codes": ["AWASH"]}])j"_s;
const QString rules = uR"j([{"bankId": 3, "type": "CREDIT", "refRequired": false,
    "regex": "credited with ETB (?<amount>[\\d,.]+)"}])j"_s;

} // namespace

TEST(ParseWorker, ReturnsEveryRecordNewestFirstWithItsVerdict)
{
    // 31 March 2024 02:30 does not exist in Berlin: times around the change keep their order.
    const qint64 beforeChange = QDateTime(QDate(2024, 3, 31), QTime(1, 59)).toMSecsSinceEpoch();
    const QList<RawRecord> records = {
        {11, u"AWASH"_s, u"credited with ETB 1,000.00 "_s, beforeChange},
        {12, u"+251911000000"_s, u"hi"_s, beforeChange + 120'000},
        {13, u"AwashBank"_s, u"OTP 1234"_s, beforeChange + 60'000},
    };
    const QList<ScannedMessage> messages = parseMessages({banks, rules, records});
    ASSERT_EQ(messages.size(), 3);
    EXPECT_EQ(messages[0].id(), u"12"_s);
    EXPECT_EQ(messages[1].id(), u"13"_s);
    EXPECT_EQ(messages[2].id(), u"11"_s);

    EXPECT_EQ(messages[0].status, MatchStatus::unknownBank);
    EXPECT_FALSE(messages[0].bankId);

    EXPECT_EQ(messages[1].status, MatchStatus::unmatched);
    EXPECT_EQ(messages[1].bankId, 3);
    EXPECT_FALSE(messages[1].transaction);

    const ScannedMessage &credit = messages[2];
    EXPECT_EQ(credit.status, MatchStatus::matched);
    EXPECT_EQ(credit.sender, u"AWASH"_s);
    EXPECT_EQ(credit.body, u"credited with ETB 1,000.00 "_s); // untrimmed
    EXPECT_EQ(credit.epochMs(), beforeChange);
    ASSERT_TRUE(credit.transaction);
    EXPECT_EQ(credit.transaction->amount, 1000.0);
    EXPECT_EQ(credit.transaction->timestamp, credit.receivedAt);
    EXPECT_EQ(credit.transaction->reference, u"3_2024-03-31T01:59:00.000"_s);
}

// Records that come oldest first, as most do, and records in any order take different ways to
// the same rule.
TEST(ParseWorker, EqualTimesKeepTheRecordOrder)
{
    const struct
    {
        const char *name;
        QList<qint64> receivedMs;
        QList<qint64> rowIds;
    } cases[] = {
        {"oldest first", {1000, 1000, 2000, 3000, 3000, 3000}, {4, 5, 6, 3, 1, 2}},
        {"in any order", {1000, 3000, 1000, 2000, 3000, 1000}, {2, 5, 4, 1, 3, 6}},
        {"all at once", {1000, 1000, 1000}, {1, 2, 3}},
    };
    for (const auto &testCase : cases) {
        QList<RawRecord> records;
        for (const qint64 receivedMs : testCase.receivedMs)
            records.append({records.size() + 1, u"AWASH"_s, u"a"_s, receivedMs});
        QList<qint64> rowIds;
        for (const ScannedMessage &message : parseMessages({banks, rules, records}))
            rowIds.append(message.rowId);
        EXPECT_EQ(rowIds, testCase.rowIds) << testCase.name;
    }
}

// A record without a date takes the start of the Messages epoch, which the files carry for it,
// and says that it has none; it sorts as that time does.
TEST(ParseWorker, ARecordWithoutADateStandsAtTheEpochMarkedUndated)
{
    const QList<RawRecord> records = {
        {1, u"AWASH"_s, u"a"_s, std::nullopt},
        {2, u"AWASH"_s, u"b"_s, appleEpochOffsetMs + 1},
        {3, u"AWASH"_s, u"c"_s, appleEpochOffsetMs - 1},
    };
    const QList<ScannedMessage> messages = parseMessages({banks, rules, records});
    ASSERT_EQ(messages.size(), 3);
    const struct
    {
        qint64 rowId;
        qint64 epochMs;
        bool hasDate;
    } expected[] = {
        {2, appleEpochOffsetMs + 1, true},
        {1, appleEpochOffsetMs, false},
        {3, appleEpochOffsetMs - 1, true},
    };
    for (qsizetype index = 0; index < messages.size(); ++index) {
        EXPECT_EQ(messages[index].rowId, expected[index].rowId) << index;
        EXPECT_EQ(messages[index].epochMs(), expected[index].epochMs) << index;
        EXPECT_EQ(messages[index].hasDate, expected[index].hasDate) << index;
    }
}

TEST(ParseWorker, RaisesWhenTheConfigurationDoesNotBuild)
{
    EXPECT_THROW(parseMessages({u"[]"_s, u"{}"_s, {}}), ConfigError);
}

// Large lists are parsed in slices on several threads; the list must still be the one a
// single pass gives: newest first, equal times in record order, every verdict in place.
TEST(ParseWorker, SlicedParsingGivesTheSingleThreadedList)
{
    QList<RawRecord> records;
    for (qint64 row = 1; row <= 20'000; ++row) {
        const QString text = row % 3 ? u"credited with ETB %1.00"_s.arg(row) : u"OTP"_s;
        records.append({row, u"AWASH"_s, text, (row % 97) * 1000});
    }
    const QList<ScannedMessage> messages = parseMessages({banks, rules, records});
    ASSERT_EQ(messages.size(), records.size());
    for (qsizetype index = 1; index < messages.size(); ++index) {
        const ScannedMessage &previous = messages[index - 1];
        const ScannedMessage &current = messages[index];
        ASSERT_GE(previous.epochMs(), current.epochMs());
        if (previous.epochMs() == current.epochMs()) {
            ASSERT_LT(previous.rowId, current.rowId);
        }
    }
    for (const ScannedMessage &message : messages) {
        const bool matched = message.rowId % 3 != 0;
        ASSERT_EQ(message.status, matched ? MatchStatus::matched : MatchStatus::unmatched);
        if (matched) {
            ASSERT_EQ(message.transaction->amount, double(message.rowId));
        }
    }
}

// Rules that gave up on messages are counted per rule over the whole list, whichever thread
// parsed them, and afresh by each parse.
TEST(ParseWorker, CountsTheMessagesEachRuleGaveUpOn)
{
    const QString stuckRules = uR"j([
        {"bankId": 3, "type": "CREDIT", "regex": "credited with ETB (?<amount>[\\d,.]+)"},
        {"bankId": 3, "type": "CREDIT", "regex": "(?:a|aa)+c(?<amount>\\d+)"},
        {"bankId": 3, "type": "CREDIT", "regex": "(?:b|bb)+c(?<amount>\\d+)"}
    ])j"_s;
    const QString stuckOnA = QString(60, u'a') + u"bc"_s;
    QList<RawRecord> records;
    for (qint64 row = 1; row <= 5000; ++row) {
        // Five messages stall the second rule, one of them the third as well.
        const QString text = row % 1000 != 0 ? u"OTP %1"_s.arg(row)
                             : row == 5000   ? stuckOnA + QString(60, u'b') + u"ac"_s
                                             : stuckOnA;
        records.append({row, u"AWASH"_s, text, row * 1000});
    }
    for (int parse = 1; parse <= 2; ++parse) {
        ExhaustedRuleCounts exhausted;
        const QList<ScannedMessage> messages =
            parseMessages({banks, stuckRules, records}, &exhausted, 2);
        EXPECT_EQ(messages.size(), records.size());
        EXPECT_EQ(exhausted, (ExhaustedRuleCounts{{1, 5}, {2, 1}})) << "parse " << parse;
    }

    ExhaustedRuleCounts none;
    parseMessages({banks, rules, records.mid(0, 10)}, &none);
    EXPECT_TRUE(none.empty());
}

// Each parse follows its own documents, also right after one with others.
TEST(ParseWorker, EachParseUsesItsOwnDocuments)
{
    const QString debitRules = uR"j([{"bankId": 3, "type": "DEBIT", "refRequired": false,
        "regex": "credited with ETB (?<amount>[\\d,.]+)"}])j"_s;
    const QList<RawRecord> records = {{1, u"AWASH"_s, u"credited with ETB 12.00"_s, 1000}};
    for (const auto &[documents, type] :
         {std::pair{rules, u"CREDIT"_s}, {debitRules, u"DEBIT"_s}, {rules, u"CREDIT"_s}}) {
        const QList<ScannedMessage> messages = parseMessages({banks, documents, records});
        ASSERT_EQ(messages.size(), 1);
        ASSERT_TRUE(messages[0].transaction);
        EXPECT_EQ(messages[0].transaction->type, type);
    }
    EXPECT_THROW(parseMessages({banks, u"{}"_s, records}), ConfigError);
}

namespace {

// Every field of a parsed message, for comparing two lists whole.
QString described(const ScannedMessage &message)
{
    QString text = message.id() + u'|' + message.sender + u'|' + message.body + u'|'
                   + QString::number(message.epochMs()) + u'|'
                   + QString::number(message.bankId.value_or(-1)) + u'|'
                   + QString::number(int(message.status));
    if (const auto &transaction = message.transaction) {
        for (const auto &field :
             {transaction->reference, transaction->account, transaction->receiver,
              transaction->creditor, transaction->balance})
            text += u'|' + field.value_or(u"-"_s);
        const qint64 timestamp =
            transaction->timestamp ? transaction->timestamp->toMSecsSinceEpoch() : -1;
        text += u'|' + QString::number(transaction->amount, 'g', 17) + u'|' + transaction->type
                + u'|' + QString::number(transaction->serviceCharge.value_or(-1), 'g', 17) + u'|'
                + QString::number(transaction->vat.value_or(-1), 'g', 17) + u'|'
                + QString::number(timestamp);
    }
    return text;
}

} // namespace

// The shipped rules over every sample message, many times over with times that repeat: the
// list parsed on two threads is the one parsed on one, message for message and in order, and
// so is the list of records handed over whole (whose texts are taken, not shared).
TEST(ParseWorker, TwoThreadsGiveTheSingleThreadedListExactly)
{
    const QList<SampleMessage> samples =
        readSampleMessages(readTextFile(u":/configuration/sample_messages.json"_s));
    ASSERT_FALSE(samples.isEmpty());
    QList<RawRecord> records;
    for (qint64 row = 1; records.size() < 12'000; ++row) {
        const SampleMessage &sample = samples[row % samples.size()];
        records.append({row, sample.sender, sample.text, 1'700'000'000'000 + (row * 7919) % 5'000});
    }
    const ConfigDocuments documents = ConfigDocuments::shipped();
    const ParseRequest request{documents.banksJson, documents.patternsJson, records};

    const QList<ScannedMessage> single = parseMessages(request, nullptr, 1);
    const QList<ScannedMessage> spread = parseMessages(request, nullptr, 2);
    QList<RawRecord> owned = records;
    owned.detach();
    const QList<ScannedMessage> handedOver =
        parseMessages({documents.banksJson, documents.patternsJson, std::move(owned)}, nullptr, 2);
    ASSERT_EQ(single.size(), records.size());
    ASSERT_EQ(spread.size(), records.size());
    ASSERT_EQ(handedOver.size(), records.size());
    qsizetype matched = 0;
    for (qsizetype index = 0; index < single.size(); ++index) {
        ASSERT_EQ(described(spread[index]), described(single[index])) << "position " << index;
        ASSERT_EQ(described(handedOver[index]), described(single[index])) << "position " << index;
        matched += single[index].status == MatchStatus::matched ? 1 : 0;
    }
    EXPECT_GT(matched, 0); // the comparison covers transactions, not only verdicts
}
