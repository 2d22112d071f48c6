/*
 * Checks how Parser turns a bank's message into a transaction and how it places the captured
 * pieces in the text. Each test writes its rules as JSON, has ParsingConfig build a Parser from
 * them and the shared banks, and then calls scan, applyRules or explain. The sender picks the
 * bank, that bank's rules are tried in order, and the outcome names the winning rule by its
 * zero-based position, along with the rules that gave up. The regexes double their backslashes for
 * JSON, although the C++ strings around them are raw.
 */
#include <gtest/gtest.h>

#include "parsing/config.h"
#include "parsing/parser.h"

using namespace korvis;
using namespace Qt::StringLiterals;

namespace {

// Bank 1 masks accounts to their last five characters; bank 2 never masks.
const QString banks = uR"j([
    {"id": 1, "shortName": "CBE", "codes": ["CBE"], "maskPattern": 4, "uniformMasking": true},
    {"id": 2, "shortName": "Plain", "codes": ["PLAIN"], "maskPattern": 4, "uniformMasking": false}
])j"_s;

// The one-digit month, day, hour, minute and second and the two-digit milliseconds bring out the
// zero padding: in a made-up reference this time reads 2024-03-05T09:07:02.045.
const QDateTime receivedAt(QDate(2024, 3, 5), QTime(9, 7, 2, 45));

// Takes the rules as a JSON array. The config is a temporary that ends with the return statement,
// so the Parser handed back has to stand without it.
Parser parserWith(const QString &rules)
{
    return ParsingConfig::fromJsonStrings(banks, rules).parser();
}

// The parser is gone once this returns, while the tests go on to read the transaction and the bank
// from the outcome, so the outcome must own or share whatever it holds. The default sender is the
// code of bank 1, the bank that masks.
ParseOutcome scanWith(const QString &rules, const QString &text, const QString &sender = u"CBE"_s)
{
    return parserWith(rules).scan(text, receivedAt, sender);
}

// The reference group is optional in the regex, so a message without one still matches and it is
// refRequired that turns the match down. The balance takes everything up to the next space,
// including a full stop that ends the sentence; cleaning that off is left to the parser.
const QString workedExampleRule = uR"j([{
    "bankId": 1, "type": "DEBIT", "refRequired": true, "hasAccount": true,
    "description": "Debit alert",
    "regex": "Account (?<account>\\w+) has been debited with ETB (?<amount>[\\d,]+\\.\\d\\d)\\.(?: Ref (?<reference>\\w+)\\.)? Your balance is ETB (?<balance>\\S+)"
}])j"_s;

} // namespace

TEST(ParserScan, WorkedExample)
{
    // The account 1000XXXX1234 is cut to its last five characters, X1234. The balance is captured
    // as "10,250.75." and loses its comma and the final full stop, but stays a text, while the
    // amount becomes a double.
    const ParseOutcome outcome =
        scanWith(workedExampleRule,
                 u"Dear customer, your Account 1000XXXX1234 has been debited with ETB 1,500.00. "
                 "Ref FT23ABC. Your balance is ETB 10,250.75."_s);
    // These two checks stop the test on failure, because the lines below dereference the optional
    // transaction.
    ASSERT_EQ(outcome.status, MatchStatus::matched);
    ASSERT_TRUE(outcome.transaction);
    const Transaction &transaction = *outcome.transaction;
    EXPECT_EQ(transaction.amount, 1500.0);
    EXPECT_EQ(transaction.account, u"X1234"_s);
    EXPECT_EQ(transaction.reference, u"FT23ABC"_s);
    EXPECT_EQ(transaction.balance, u"10250.75"_s);
    EXPECT_EQ(transaction.type, u"DEBIT"_s);
    EXPECT_EQ(transaction.creditor, std::nullopt);
    EXPECT_EQ(transaction.receiver, std::nullopt);
    EXPECT_EQ(transaction.timestamp, receivedAt);
    ASSERT_TRUE(outcome.bank);
    EXPECT_EQ(outcome.bank->id, 1);
    EXPECT_EQ(outcome.ruleIndex, 0);

    // The same message without its "Ref" sentence still fits the regex, but the missing reference
    // rejects the only rule. The bank is reported all the same, since the sender alone determines
    // it.
    const ParseOutcome withoutReference =
        scanWith(workedExampleRule,
                 u"Dear customer, your Account 1000XXXX1234 has been debited with ETB 1,500.00. "
                 "Your balance is ETB 10,250.75."_s);
    EXPECT_EQ(withoutReference.status, MatchStatus::unmatched);
    EXPECT_FALSE(withoutReference.transaction);
    ASSERT_TRUE(withoutReference.bank);
    EXPECT_EQ(withoutReference.bank->id, 1);
}

// A load keeps the captured texts in the buffer of the message's text, not in copies; they
// keep that buffer alive after the message lets go of it.
TEST(ParserScan, CapturedTextsShareTheMessageTextAndOutliveIt)
{
    // The parser stays in a variable because the bank taken from its catalog is used again in
    // applyRules, which gets the bank directly instead of looking up a sender.
    const Parser parser = parserWith(workedExampleRule);
    const Bank &bank = *parser.catalog().bank(1);
    // This balance has no comma, so cleaning only shortens "250.75." at its end, and the result
    // can remain a slice of the message. A comma in the middle would force a new text.
    QString body = u"  Dear customer, your Account 1000XXXX1234 has been debited with ETB "
                   "1,500.00. Ref FT23ABC. Your balance is ETB 250.75."_s;
    // A _s literal points at static data that never goes away. Without this copy to the heap, the
    // checks made after body is reset would pass even if nothing kept the buffer alive.
    body.detach(); // a buffer of its own, as a text read from the database has
    std::optional<Transaction> transaction = parser.applyRules(bank, body, receivedAt).transaction;
    ASSERT_TRUE(transaction);
    // Compares addresses, not contents: a text counts as shared when its first and last characters
    // both lie inside body's buffer. An absent text gives false. It reads body by reference, so it
    // has to be called before body is reset.
    const auto shared = [&](const OptionalText &text) {
        return text && text->constData() >= body.constData()
               && text->constData() + text->size() <= body.constData() + body.size();
    };
    EXPECT_TRUE(shared(transaction->account));
    EXPECT_TRUE(shared(transaction->reference));
    EXPECT_TRUE(shared(transaction->balance)); // no separator to take out: the text as captured

    // Drops body's hold on the buffer, which leaves the transaction's texts as its holders.
    body = QString();
    EXPECT_EQ(transaction->account, u"X1234"_s);
    EXPECT_EQ(transaction->reference, u"FT23ABC"_s);
    EXPECT_EQ(transaction->balance, u"250.75"_s);
}

TEST(ParserScan, VerdictsOfSenders)
{
    // The text "got 5" fits this rule, so in the checks that use it the sender alone makes the
    // difference: an unknown sender yields no bank, while PLAIN is a known bank that has no rule
    // here.
    const QString rules =
        uR"j([{"bankId": 1, "type": "CREDIT", "regex": "got (?<amount>\\d+)"}])j"_s;
    EXPECT_EQ(scanWith(rules, u"got 5"_s, u"Unknown"_s).status, MatchStatus::unknownBank);
    EXPECT_FALSE(scanWith(rules, u"got 5"_s, u"Unknown"_s).bank);
    EXPECT_EQ(scanWith(rules, u"hello"_s).status, MatchStatus::unmatched);
    // Rules of another bank are never tried.
    EXPECT_EQ(scanWith(rules, u"got 5"_s, u"PLAIN"_s).status, MatchStatus::unmatched);
}

// One message, its rules and the expected result. The cases use designated initializers, which
// must follow the order of declaration, so a new field also fixes where the cases may name it. A
// field left out keeps its default, and a case without an amount expects that no transaction comes
// out.
struct ExtractionCase
{
    const char *name;
    QString rules;
    QString text;
    QString sender = u"CBE"_s;
    // Expected: no transaction, or these fields.
    std::optional<double> amount;
    // An absent value and an empty text are different expectations here: nullopt means that the
    // transaction has no such field, while u""_s means that the group took part and captured
    // nothing.
    std::optional<QString> reference;
    std::optional<QString> account;
    std::optional<QString> creditor;
    std::optional<QString> receiver;
    std::optional<QString> balance;
    QString type;
    std::optional<double> serviceCharge;
    std::optional<double> vat;
    // Counts from zero in the order of the rules array. It is read only for cases that expect a
    // transaction; the others must report -1.
    int ruleIndex = 0;
};

TEST(ParserScan, ExtractionRules)
{
    // Some cases turn on small steps. "500.00ETB" loses one trailing character in cleaning, and
    // the "ET" left over keeps it from being a number. In "[(?<reference>x)]" the brackets make a
    // character class, so no group exists and the required reference is missing.
    const std::vector<ExtractionCase> cases = {
        {.name = "a rule without an amount group never yields a transaction",
         .rules = uR"j([{"bankId": 1, "regex": "paid (?<reference>\\w+)"}])j"_s,
         .text = u"paid FT1"_s},
        {.name = "an amount group that took no part lets the next rule try",
         .rules = uR"j([{"bankId": 1, "type": "A", "regex": "(?:(?<amount>\\d+) birr|paid \\d+)"},
              {"bankId": 1, "type": "B", "regex": "paid (?<amount>\\d+)"}])j"_s,
         .text = u"paid 12"_s,
         .amount = 12.0,
         .type = u"B"_s,
         .ruleIndex = 1},
        {.name = "an amount that does not parse yields none",
         .rules = uR"j([{"bankId": 1, "regex": "paid (?<amount>\\S+)"}])j"_s,
         .text = u"paid 500.00ETB"_s},
        {.name = "the first of two matching rules wins",
         .rules = uR"j([{"bankId": 1, "type": "FIRST", "regex": "paid (?<amount>\\d+)"},
              {"bankId": 1, "type": "SECOND", "regex": "paid (?<amount>\\d+) ref (?<reference>\\w+)"}])j"_s,
         .text = u"paid 12 ref FT9"_s,
         .amount = 12.0,
         .type = u"FIRST"_s},
        {.name = "a rejected first rule hands over to the second",
         .rules =
             uR"j([{"bankId": 1, "type": "FIRST", "refRequired": true, "regex": "paid (?<amount>\\d+)(?<reference>x)?"},
              {"bankId": 1, "type": "SECOND", "regex": "paid (?<amount>\\d+)"}])j"_s,
         .text = u"paid 12"_s,
         .amount = 12.0,
         .type = u"SECOND"_s,
         .ruleIndex = 1},
        {.name = "a credit gets its payer from the wording",
         .rules =
             uR"j([{"bankId": 1, "type": "CREDIT", "regex": "received ETB (?<amount>\\d+)"}])j"_s,
         .text = u"You have received ETB 500 from Jane Roe on 01/02"_s,
         .amount = 500.0,
         .creditor = u"Jane Roe"_s,
         .type = u"CREDIT"_s},
        {.name = "a debit never gets a loose payer",
         .rules =
             uR"j([{"bankId": 1, "type": "DEBIT", "regex": "received ETB (?<amount>\\d+)"}])j"_s,
         .text = u"You have received ETB 500 from Jane Roe on 01/02"_s,
         .amount = 500.0,
         .type = u"DEBIT"_s},
        {.name = "the message's own wording decides the flow",
         .rules =
             uR"j([{"bankId": 1, "type": "DEBIT", "regex": "(?<type>credited|debited) with (?<amount>\\d+)"}])j"_s,
         .text = u"Your account was Credited with 40 from Sara on Monday"_s,
         .amount = 40.0,
         .creditor = u"Sara"_s,
         .type = u"CREDIT"_s},
        {.name = "a wording without debit or credit keeps the rule's type",
         .rules =
             uR"j([{"bankId": 1, "type": "DEBIT", "regex": "(?<type>transfer) of (?<amount>\\d+)"}])j"_s,
         .text = u"transfer of 40"_s,
         .amount = 40.0,
         .type = u"DEBIT"_s},
        {.name = "the first non-blank payer group is the creditor, trimmed",
         .rules =
             uR"j([{"bankId": 1, "type": "credit transfer", "regex": "(?<amount>\\d+) from(?<sender>[^,]*),(?<payer>[^.]*)\\."}])j"_s,
         .text = u"40 from \u00a0, \u00a0Abebe Kebede\u00a0."_s,
         .amount = 40.0,
         .creditor = u"Abebe Kebede"_s,
         .type = u"credit transfer"_s},
        {.name = "an empty creditor is present and is not filled from the payer",
         .rules =
             uR"j([{"bankId": 1, "type": "CREDIT", "regex": "(?<amount>\\d+) by (?<creditor>x?)(?<payer>\\w+)"}])j"_s,
         .text = u"40 by Abebe"_s,
         .amount = 40.0,
         .creditor = u""_s,
         .type = u"CREDIT"_s},
        {.name = "receiver and creditor are kept as captured",
         .rules =
             uR"j([{"bankId": 1, "type": "DEBIT", "regex": "(?<amount>\\d+) to(?<receiver> [^.]+)\\."}])j"_s,
         .text = u"40 to  Kebede Shop ."_s,
         .amount = 40.0,
         .receiver = u"  Kebede Shop "_s,
         .type = u"DEBIT"_s},
        {.name = "a made-up reference is the bank id and the received time",
         .rules =
             uR"j([{"bankId": 1, "type": "DEBIT", "refRequired": false, "regex": "paid (?<amount>\\d+)"}])j"_s,
         .text = u"paid 12"_s,
         .amount = 12.0,
         .reference = u"1_2024-03-05T09:07:02.045"_s,
         .type = u"DEBIT"_s},
        {.name = "a required reference that took no part rejects the match",
         .rules =
             uR"j([{"bankId": 1, "refRequired": true, "regex": "paid (?<amount>\\d+)(?: ref (?<reference>\\w+))?"}])j"_s,
         .text = u"paid 12"_s},
        {.name = "without refRequired the transaction has no reference",
         .rules =
             uR"j([{"bankId": 1, "type": "DEBIT", "regex": "paid (?<amount>\\d+)(?: ref (?<reference>\\w+))?"}])j"_s,
         .text = u"paid 12"_s,
         .amount = 12.0,
         .type = u"DEBIT"_s},
        {.name = "a name that is no real group reads as an absent capture",
         .rules =
             uR"j([{"bankId": 1, "refRequired": true, "regex": "paid (?<amount>\\d+)[(?<reference>x)]?"}])j"_s,
         .text = u"paid 12"_s},
        {.name = "an empty reference passes the reference check",
         .rules =
             uR"j([{"bankId": 1, "type": "DEBIT", "refRequired": true, "regex": "paid (?<amount>\\d+) ref (?<reference>\\w*)\\."}])j"_s,
         .text = u"paid 12 ref ."_s,
         .amount = 12.0,
         .reference = u""_s,
         .type = u"DEBIT"_s},
        {.name = "a declared balance that took no part rejects the match",
         .rules =
             uR"j([{"bankId": 1, "regex": "paid (?<amount>\\d+)(?: bal (?<balance>\\S+))?"}])j"_s,
         .text = u"paid 12"_s},
        {.name = "an account is cut to mask count plus one characters",
         .rules =
             uR"j([{"bankId": 1, "type": "DEBIT", "hasAccount": true, "regex": "(?<account>\\w+) paid (?<amount>\\d+)"}])j"_s,
         .text = u"1000123456 paid 12"_s,
         .amount = 12.0,
         .account = u"23456"_s,
         .type = u"DEBIT"_s},
        {.name = "a short account stays whole",
         .rules =
             uR"j([{"bankId": 1, "type": "DEBIT", "regex": "(?<account>\\w+) paid (?<amount>\\d+)"}])j"_s,
         .text = u"123 paid 12"_s,
         .amount = 12.0,
         .account = u"123"_s,
         .type = u"DEBIT"_s},
        {.name = "without uniform masking the account is never cut",
         .rules =
             uR"j([{"bankId": 2, "type": "DEBIT", "regex": "(?<account>\\w+) paid (?<amount>\\d+)"}])j"_s,
         .text = u"1000123456 paid 12"_s,
         .sender = u"PLAIN"_s,
         .amount = 12.0,
         .account = u"1000123456"_s,
         .type = u"DEBIT"_s},
        {.name = "hasAccount rejects a match without the account",
         .rules =
             uR"j([{"bankId": 1, "hasAccount": true, "regex": "(?:(?<account>\\d+) )?paid (?<amount>\\d+)"}])j"_s,
         .text = u"paid 12"_s},
        {.name = "service charge and VAT under their alternative names",
         .rules =
             uR"j([{"bankId": 1, "type": "DEBIT", "regex": "paid (?<amount>[\\d,.]+) charge (?<service_charge>[\\d.]+) VAT (?<VAT>[\\d.]+)"}])j"_s,
         .text = u"paid 1,000.00 charge 10.00 VAT 1.50"_s,
         .amount = 1000.0,
         .type = u"DEBIT"_s,
         .serviceCharge = 10.0,
         .vat = 1.5},
        {.name = "the first declared service-charge name is used even when it took no part",
         .rules =
             uR"j([{"bankId": 1, "type": "DEBIT", "regex": "paid (?<amount>\\d+)(?<serviceCharge>x)?(?: charge (?<service_charge>\\d+))?"}])j"_s,
         .text = u"paid 12 charge 3"_s,
         .amount = 12.0,
         .type = u"DEBIT"_s},
        {.name = "the body is trimmed before matching",
         .rules = uR"j([{"bankId": 1, "type": "DEBIT", "regex": "^paid (?<amount>\\d+)$"}])j"_s,
         .text = u"\n \u00a0paid 12\u2029\ufeff"_s,
         .amount = 12.0,
         .type = u"DEBIT"_s},
    };
    // Each case builds its own parser, and failures are recorded without leaving the loop, so one
    // broken case does not hide the ones after it.
    for (const ExtractionCase &expected : cases) {
        SCOPED_TRACE(expected.name);
        const ParseOutcome outcome = scanWith(expected.rules, expected.text, expected.sender);
        // A match turned down by a later check looks the same from outside as a regex that never
        // matched: unmatched, no transaction and no rule index.
        if (!expected.amount) {
            EXPECT_EQ(outcome.status, MatchStatus::unmatched);
            EXPECT_FALSE(outcome.transaction);
            EXPECT_EQ(outcome.ruleIndex, -1);
            continue;
        }
        EXPECT_EQ(outcome.status, MatchStatus::matched);
        // ASSERT_TRUE would return from the whole test, so the failure is added by hand and the
        // loop moves on before the empty optional is dereferenced.
        if (!outcome.transaction) {
            ADD_FAILURE() << "no transaction";
            continue;
        }
        const Transaction &transaction = *outcome.transaction;
        EXPECT_EQ(transaction.amount, *expected.amount);
        EXPECT_EQ(transaction.reference, expected.reference);
        // With maskPattern 4 the cut keeps five characters: 1000123456 becomes 23456, while 123 is
        // already shorter and stays. Bank 2 has the same maskPattern but no uniform masking, so
        // its account comes through whole.
        EXPECT_EQ(transaction.account, expected.account);
        EXPECT_EQ(transaction.creditor, expected.creditor);
        EXPECT_EQ(transaction.receiver, expected.receiver);
        EXPECT_EQ(transaction.balance, expected.balance);
        // A captured wording overrides the rule: "Credited" turns a DEBIT rule's result into
        // CREDIT, which also opens the way to the payer Sara. "transfer" names neither flow, so
        // DEBIT stays.
        EXPECT_EQ(transaction.type, expected.type);
        // In "paid 12 charge 3" the group service_charge captures 3, but serviceCharge is declared
        // first and took no part, so the value stays absent.
        EXPECT_EQ(transaction.serviceCharge, expected.serviceCharge);
        EXPECT_EQ(transaction.vat, expected.vat);
        EXPECT_EQ(outcome.ruleIndex, expected.ruleIndex);
    }
}

TEST(ParserScan, WithoutTimeTheMadeUpReferenceUsesTheCurrentTime)
{
    const Parser parser = parserWith(
        uR"j([{"bankId": 1, "refRequired": false, "regex": "paid (?<amount>\\d+)"}])j"_s);
    // The stamp has to fall between two readings of the clock, with the lower bound eased by one
    // millisecond.
    const QDateTime before = QDateTime::currentDateTime().addMSecs(-1);
    const ParseOutcome outcome = parser.scan(u"paid 1", std::nullopt, u"CBE");
    ASSERT_TRUE(outcome.transaction && outcome.transaction->reference);
    const QString reference = *outcome.transaction->reference;
    ASSERT_TRUE(reference.startsWith(u"1_"));
    // Skips the two characters "1_", the bank id and its separator. The remaining text carries no
    // zone, so Qt reads it as local time, comparable with currentDateTime.
    const QDateTime stamped = QDateTime::fromString(reference.mid(2), Qt::ISODateWithMs);
    EXPECT_GE(stamped, before);
    EXPECT_LE(stamped, QDateTime::currentDateTime());
    // The current time goes into the reference only; the transaction does not pretend to know when
    // the message came.
    EXPECT_FALSE(outcome.transaction->timestamp);
}

// A rule that would backtrack for ages on a message is cut off and counts as not matching it:
// the next rule still gets its turn, and the outcome names the rule that gave up.
TEST(ParserScan, ARuleThatGivesUpCountsAsNotMatching)
{
    // A run of the letter a can be split into "a" and "aa" in many ways: "aaa" in 3, sixty letters
    // in about 2.5 trillion. When no c follows the run, a backtracking matcher tries them all
    // before it fails.
    const QString rules = uR"j([
        {"bankId": 1, "type": "DEBIT", "regex": "(?:a|aa)+c(?<amount>\\d+)"},
        {"bankId": 1, "type": "DEBIT", "regex": "paid (?<amount>\\d+)"}
    ])j"_s;
    // The b separates the run from the c, so no split can succeed. The c is there so that a
    // matcher which first looks for a required letter cannot dismiss the text at once.
    const QString stuck = QString(60, u'a') + u"bc"_s;
    const struct
    {
        const char *name;
        QString text;
        MatchStatus status;
        int ruleIndex;
        QList<int> exhausted;
    } cases[] = {
        {"the second rule parses what the first gave up on",
         u"paid 12 "_s + stuck,
         MatchStatus::matched,
         1,
         {0}},
        {"no rule parses it", u"refund "_s + stuck, MatchStatus::unmatched, -1, {0}},
        {"the first rule is quick on a short text", u"aac7"_s, MatchStatus::matched, 0, {}},
    };
    // One parser serves all the cases, so giving up on one message must leave nothing behind: the
    // first rule, cut off twice, still matches "aac7" afterwards.
    const Parser parser = parserWith(rules);
    for (const auto &test : cases) {
        SCOPED_TRACE(test.name);
        const ParseOutcome outcome = parser.scan(test.text, receivedAt, u"CBE");
        EXPECT_EQ(outcome.status, test.status);
        EXPECT_EQ(outcome.ruleIndex, test.ruleIndex);
        EXPECT_EQ(outcome.exhaustedRules, test.exhausted);
    }
}

// The rules of a bank share one budget of work per message: rules that each run long on it but
// finish within their own share spend it, and the rules after them count as giving up on it
// instead of multiplying the message's cost.
TEST(ParserScan, ABanksRulesShareOneBudgetPerMessage)
{
    // Finishes without a match, but only with nearly all of one search's share.
    const QString expensive =
        uR"j({"bankId": 1, "type": "DEBIT", "regex": "(?:a|aa)+c(?<amount>\\d+)"},)j"_s;
    const QString cheap = uR"j({"bankId": 1, "type": "DEBIT", "regex": "paid (?<amount>\\d+)"})j"_s;
    // With 24 letters there are 75,025 ways to split the whole run, few enough for a single search
    // to finish. The text also begins with "paid 12", which the cheap rule would match at once if
    // any budget were left.
    const QString text = u"paid 12 "_s + QString(24, u'a') + u"bc"_s;
    // With six expensive rules, rules 0 to 3 finish and rule 4 runs out of budget. Rule 5 and the
    // cheap rule 6 are then listed as giving up too, so the message stays unmatched although rule
    // 6 fits it.
    const struct
    {
        const char *name;
        int expensiveRules;
        MatchStatus status;
        QList<int> exhausted;
    } cases[] = {
        {"three leave enough for the last rule", 3, MatchStatus::matched, {}},
        {"six spend it before the last rule", 6, MatchStatus::unmatched, {4, 5, 6}},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.name);
        // The expensive rule ends in a comma and the cheap one does not, so any number of repeats
        // gives a valid array, with the cheap rule last.
        const QString rules = u'[' + expensive.repeated(test.expensiveRules) + cheap + u']';
        const ParseOutcome outcome = scanWith(rules, text);
        EXPECT_EQ(outcome.status, test.status);
        EXPECT_EQ(outcome.exhaustedRules, test.exhausted);
    }
}

// Rules that only the backtracking matcher can run parse what the phone parses, and a rule that
// gives up there is reported like any other.
TEST(ParserScan, RulesOnTheExactMatcherParseAndGiveUpLikeTheOthers)
{
    const QString rules = uR"j([
        {"bankId": 1, "type": "DEBIT", "regex": "(?:a|aa|(x?))+c(?<amount>\\d+)"},
        {"bankId": 1, "type": "DEBIT", "description": "Look-behind debit",
         "regex": "(?<=debited with ETB\\s*)(?<amount>\\d[\\d,]*(?:\\.\\d+)?)"}
    ])j"_s;
    const Parser parser = parserWith(rules);
    // Guards the premise of the test: if a rule here came to run on the other matcher, the checks
    // below would no longer say anything about this one.
    for (const CompiledPattern &rule : parser.patterns())
        ASSERT_FALSE(rule.compiled->exactMatcherReason().isEmpty())
            << rule.pattern.regex.toStdString();

    const ParseOutcome parsed =
        parser.scan(u"Your account was debited with ETB   1,234.50 today."_s, receivedAt, u"CBE");
    EXPECT_EQ(parsed.status, MatchStatus::matched);
    EXPECT_EQ(parsed.ruleIndex, 1);
    ASSERT_TRUE(parsed.transaction);
    EXPECT_EQ(parsed.transaction->amount, 1234.5);
    EXPECT_EQ(parsed.exhaustedRules, QList<int>());

    // The first rule could match further on, since its group may take nothing and "c1" alone would
    // do. The search is cut off while still busy with the run of a, so the rule counts as not
    // matching and the second one finds 5.
    const ParseOutcome stuck =
        parser.scan(QString(60, u'a') + u"bc1 debited with ETB 5"_s, receivedAt, u"CBE");
    EXPECT_EQ(stuck.status, MatchStatus::matched);
    EXPECT_EQ(stuck.ruleIndex, 1);
    EXPECT_EQ(stuck.exhaustedRules, QList<int>({0}));
}

TEST(ParserExplain, OffsetsCountUtf16UnitsOfTheTrimmedBody)
{
    const Parser parser = parserWith(uR"j([{"bankId": 1, "type": "CREDIT",
        "regex": "ገቢ 😀 (?<amount>[\\d,.]+) ብር ከ(?<payer>\\S+) ref (?<reference>\\w+)"}])j"_s);
    // The white space at both ends is deliberate: offsets counted from the untrimmed body would be
    // shifted by four units, and the slices taken from trimmed below would not fit.
    const QString body = u"  \n ገቢ 😀 1,250.50 ብር ከአበበ ref FT23ABC12345\n"_s;
    const QList<Capture> captures = parser.explain(body, u"CBE");
    const QString trimmed = body.trimmed();
    ASSERT_EQ(captures.size(), 3);
    // The captures are expected as they stand in the message, so the amount keeps the comma that
    // scan would remove.
    const std::pair<QString, QString> expected[] = {
        {u"amount"_s, u"1,250.50"_s}, {u"payer"_s, u"አበበ"_s}, {u"reference"_s, u"FT23ABC12345"_s}};
    for (int index = 0; index < 3; ++index) {
        EXPECT_EQ(captures[index].groupName, expected[index].first);
        EXPECT_EQ(trimmed.mid(captures[index].start, captures[index].end - captures[index].start),
                  expected[index].second);
    }
    // Traced: two Ethiopic letters at 0 and 1, a space at 2, the emoji at 3 and 4, a space at 5.
    // Counting code points instead of UTF-16 units would give 5.
    EXPECT_EQ(captures[0].start, 6); // four Ethiopic units, a space, an emoji of two units...
}

TEST(ParserExplain, LeavesOutAmbiguousAndOverlappingCaptures)
{
    const Parser parser = parserWith(uR"j([{"bankId": 1, "type": "DEBIT",
        "regex": "(?<whole>paid (?<amount>\\d+)) bal (?<balance>\\d+) ref (?<reference>\\w*)\\."}])j"_s);
    // The amount equals the balance: neither can be placed; "whole" overlaps nothing kept
    // before it; the empty reference is not shown.
    const QList<Capture> captures = parser.explain(u"paid 70 bal 70 ref ."_s, u"CBE");
    // The end is exclusive, so "paid 70" runs from 0 to 7. A group is reported under its own name
    // even if, like "whole", it feeds no field of a transaction.
    ASSERT_EQ(captures.size(), 1);
    EXPECT_EQ(captures[0], (Capture{u"whole"_s, 0, 7}));

    const Parser overlapping = parserWith(uR"j([{"bankId": 1, "type": "DEBIT",
        "regex": "(?<account>(?<amount>\\d+)X+) paid (?<reference>\\w+)"}])j"_s);
    // Account and amount both start at 0: the one declared first is kept, the other overlaps.
    const QList<Capture> kept = overlapping.explain(u"100XX paid FT1"_s, u"CBE");
    // "100XX" covers 0 to 5, so the amount "100" at 0 to 3 falls inside it and is dropped. The
    // reference begins at 11, after "100XX paid " with its eleven units.
    EXPECT_EQ(kept, (QList<Capture>{{u"account"_s, 0, 5}, {u"reference"_s, 11, 14}}));
}

TEST(ParserExplain, NothingForUnknownOrUnmatchedMessages)
{
    // Neither case is an error to the caller: a sender without a bank and a text that no rule fits
    // both give an empty list.
    const Parser parser = parserWith(uR"j([{"bankId": 1, "regex": "paid (?<amount>\\d+)"}])j"_s);
    EXPECT_TRUE(parser.explain(u"paid 5", u"Nobody").isEmpty());
    EXPECT_TRUE(parser.explain(u"hello", u"CBE").isEmpty());
}
