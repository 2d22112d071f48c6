#include <gtest/gtest.h>

#include "parsing/config.h"
#include "parsing/draft_preview.h"
#include "parsing/parse_worker.h"

using namespace korvis;
using namespace Qt::StringLiterals;

namespace {

const QString banks = uR"j([
    {"id": 1, "shortName": "CBE", "codes": ["CBE"], "maskPattern": 4, "uniformMasking": false},
    {"id": 2, "shortName": "Plain", "codes": ["PLAIN"], "maskPattern": 4, "uniformMasking": false}
])j"_s;

// Bank 1's one rule parses payments; the draft would also parse receipts with a reference.
const QString rules = uR"j([
    {"bankId": 1, "type": "DEBIT", "regex": "paid (?<amount>\\d+)"},
    {"bankId": 2, "type": "DEBIT", "regex": "paid (?<amount>\\d+)"}
])j"_s;

const QString draftPattern = u"(?:paid|got) (?<amount>\\d+) ref (?<reference>\\w+)"_s;

// Newest first, so the positions below follow the receive times.
QList<ScannedMessage> loadedMessages()
{
    const QList<RawRecord> records = {
        {1, u"CBE"_s, u"paid 5 ref A1"_s, 6000},  // parsed by the bank's rule, the draft too
        {2, u"CBE"_s, u"got 7 ref B2"_s, 5000},   // unmatched; the draft parses it
        {3, u"CBE"_s, u"got nothing"_s, 4000},    // unmatched either way
        {4, u"CBE"_s, u"paid 9"_s, 3000},         // parsed; the draft wants a reference
        {5, u"PLAIN"_s, u"got 1 ref C3"_s, 2000}, // another bank: never tried
        {6, u"Mom"_s, u"got 2 ref D4"_s, 1000},   // no bank
    };
    return parseMessages({banks, rules, records});
}

BankCatalog catalog()
{
    return ParsingConfig::fromJsonStrings(banks, rules).catalog();
}

DraftRule draftWith(const QString &pattern, bool beforeBankRules)
{
    SmsPattern rule;
    rule.bankId = 1;
    rule.type = u"CREDIT"_s;
    rule.regex = pattern;
    return {rule, beforeBankRules};
}

} // namespace

// Placed after the bank's rules the draft leaves them what they parse; placed before, it takes
// it from them. Either way it parses the unmatched message it was made for.
TEST(DraftPreview, SortsTheBanksMessagesByWhatTheDraftWouldChange)
{
    const QList<ScannedMessage> messages = loadedMessages();
    ASSERT_EQ(messages[0].status, MatchStatus::matched);
    ASSERT_EQ(messages[0].ruleIndex, 0);
    const struct
    {
        const char *name;
        bool before;
        std::vector<qsizetype> newlyParsed;
        std::vector<qsizetype> takenOver;
        std::vector<qsizetype> leftToEarlier;
    } cases[] = {
        {"after the bank's rules", false, {1}, {}, {0}},
        {"before the bank's rules", true, {1}, {0}, {}},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.name);
        const DraftPreview preview =
            previewDraft(catalog(), draftWith(draftPattern, test.before), messages);
        EXPECT_TRUE(preview.error.isEmpty());
        EXPECT_EQ(preview.tried, 4);
        EXPECT_EQ(preview.newlyParsed, test.newlyParsed);
        EXPECT_EQ(preview.takenOver, test.takenOver);
        EXPECT_EQ(preview.leftToEarlier, test.leftToEarlier);
        EXPECT_EQ(preview.gaveUp, 0);
        EXPECT_FALSE(preview.stopped);
    }
}

TEST(DraftPreview, ABrokenDraftSaysWhereAndAStoppedOneSaysSo)
{
    const QList<ScannedMessage> messages = loadedMessages();
    const DraftPreview broken =
        previewDraft(catalog(), draftWith(u"paid (?<amount>\\d+"_s, false), messages);
    EXPECT_FALSE(broken.error.isEmpty());
    EXPECT_EQ(broken.errorOffset, 5); // the group left open
    EXPECT_EQ(broken.tried, 0);

    std::stop_source stop;
    stop.request_stop();
    const DraftPreview stopped =
        previewDraft(catalog(), draftWith(draftPattern, false), messages, stop.get_token());
    EXPECT_TRUE(stopped.stopped);
    EXPECT_TRUE(stopped.newlyParsed.empty());

    const DraftPreview stuck =
        previewDraft(catalog(), draftWith(u"(?:a|aa)+c(?<amount>\\d+)"_s, false), {[] {
                         ScannedMessage message;
                         message.bankId = 1;
                         message.status = MatchStatus::unmatched;
                         message.body = QString(60, u'a') + u"bc"_s;
                         return message;
                     }()});
    EXPECT_EQ(stuck.tried, 1);
    EXPECT_EQ(stuck.gaveUp, 1);
    EXPECT_TRUE(stuck.newlyParsed.empty());
}
