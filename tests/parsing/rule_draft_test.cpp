/*
 * Checks that a rule drafted from one marked message also works on other messages of the same
 * wording. Each case's marked texts become spans, draftPattern turns these into a regex, and a
 * Parser built from that single regex scans both the original message and a sibling with other
 * values. The resulting transactions are reduced to maps of field and text, so that a mismatch
 * prints readably. A second test covers draftType, which picks the starting type from the words of
 * the message.
 */
#include <map>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../support/qt_printing.h"
#include "parsing/config.h"
#include "parsing/parser.h"
#include "parsing/rule_draft.h"

using namespace korvis;
using namespace Qt::StringLiterals;

namespace {

// Masking is off here, so that a parsed account equals the marked text. With it on, 1*****1234
// would come out as *1234.
const QString banks =
    uR"j([{"id": 1, "shortName": "CBE", "codes": ["CBE"], "maskPattern": 4, "uniformMasking": false}])j"_s;

// A field and the text it takes, found at its first place in the message.
struct Marked
{
    // A case may mark the same field twice; the first mark is the one that counts.
    DraftField field;
    QString text;
};

using Fields = std::map<DraftField, QString>;

// Holds a message to draft from and a sibling to try the draft on. A regex too closely tied to its
// own message would parse the first and fail on the second.
struct DraftCase
{
    const char *name;
    QString message;
    std::vector<Marked> marked;
    QString pattern;           // empty: not checked letter by letter
    QString type = u"DEBIT"_s; // the rule's
    // The same wording with other values, and the fields the rule must take from it.
    QString other;
    // Written the way fieldsOf renders them: amounts with two decimals and no separators, so "Paid
    // 7" is expected as 7.00, and a balance of 1,000.00 as 1000.00.
    Fields otherFields;
};

// Ends are exclusive, and the spans keep the order of the marks. Each marked text must occur in
// the message, because indexOf gives -1 otherwise and the span would be meaningless. In "Paid
// 40.00" the text "0.00" is found at 6, inside the amount at 5 to 10, which is how one case gets
// its overlapping spans.
QList<DraftSpan> spansOf(const QString &message, const std::vector<Marked> &marked)
{
    QList<DraftSpan> spans;
    for (const Marked &mark : marked) {
        const qsizetype start = message.indexOf(mark.text);
        spans.append({start, start + mark.text.size(), mark.field});
    }
    return spans;
}

Parser parserFor(const QString &pattern, const QString &type)
{
    // The JSON library escapes the backslashes of the pattern, so it is passed as it is. The inner
    // list consists of pairs of a name and a value, which makes it an object, the only rule in the
    // array.
    const nlohmann::json rules = nlohmann::json::array(
        {{{"bankId", 1}, {"type", type.toStdString()}, {"regex", pattern.toStdString()}}});
    return ParsingConfig::fromJsonStrings(banks, QString::fromStdString(rules.dump())).parser();
}

// The fields a transaction holds, as text, for the fields a case marks.
Fields fieldsOf(const Transaction &transaction, const Fields &wanted)
{
    // Two fixed decimals give equal amounts the same text, and an absent amount becomes an empty
    // text.
    const auto text = [](const std::optional<double> &value) {
        return value ? QString::number(*value, 'f', 2) : QString();
    };
    Fields fields;
    // Only the keys of wanted matter, its values are not looked at. The result therefore has
    // exactly the same fields, and the two maps can be compared as a whole.
    for (const auto &[field, value] : wanted) {
        switch (field) {
        case DraftField::Amount:
            fields[field] = text(transaction.amount);
            break;
        case DraftField::ServiceCharge:
            fields[field] = text(transaction.serviceCharge);
            break;
        case DraftField::Vat:
            fields[field] = text(transaction.vat);
            break;
        case DraftField::Balance:
            fields[field] = transaction.balance.value_or(QString());
            break;
        case DraftField::Reference:
            fields[field] = transaction.reference.value_or(QString());
            break;
        case DraftField::Account:
            fields[field] = transaction.account.value_or(QString());
            break;
        case DraftField::Receiver:
            fields[field] = transaction.receiver.value_or(QString());
            break;
        // A transaction has no payer of its own: what a payer group captures ends up as the
        // creditor, so both fields read the same member.
        case DraftField::Creditor:
        case DraftField::Payer:
            fields[field] = transaction.creditor.value_or(QString());
            break;
        case DraftField::Type:
            fields[field] = transaction.type;
            break;
        }
    }
    return fields;
}

std::string describe(const Fields &fields)
{
    // Both sides of a comparison list their fields in the same order, because the map is sorted by
    // field.
    std::string text;
    for (const auto &[field, value] : fields)
        text += labelOf(field).toStdString() + "=" + value.toStdString() + "; ";
    return text;
}

} // namespace

// Each drafted pattern parses its own message to the marked fields, and a message worded the
// same with other amounts, dates, names and references to that message's fields.
TEST(RuleDraft, PatternsParseTheirMessageAndItsSiblings)
{
    // In the expected patterns the words beside a value stay literal, white space becomes \s+ and
    // the stretch between two fields becomes .*?, which lets the sibling differ there. Digits next
    // to a value are loosened as well: ":100/?id=" turns into ":\d+\/\?id=".
    const DraftCase cases[] = {
        {.name = "a debit with charges, a balance and a reference in a link",
         .message = u"Dear Abebe your Account 1*****1234 has been debited with ETB 1,500.00 . "
                    "Service charge of  ETB10.00 and VAT(15%) of ETB1.50 with a total of "
                    "ETB1511.50. Your Current Balance is ETB 10,250.75. Thank you for Banking "
                    "with CBE! https://apps.cbe.com.et:100/?id=FT24065ABCDE12341234"_s,
         .marked = {{DraftField::Account, u"1*****1234"_s},
                    {DraftField::Amount, u"1,500.00"_s},
                    {DraftField::ServiceCharge, u"10.00"_s},
                    {DraftField::Vat, u"1.50"_s},
                    {DraftField::Balance, u"10,250.75"_s},
                    {DraftField::Reference, u"FT24065ABCDE12341234"_s}},
         .pattern = u"your\\s+Account\\s+(?<account>[\\w*]+).*?with\\s+ETB\\s+"
                    "(?<amount>\\d[\\d,]*(?:\\.\\d+)?).*?of\\s+ETB(?<serviceCharge>\\d[\\d,]*"
                    "(?:\\.\\d+)?).*?of\\s+ETB(?<vat>\\d[\\d,]*(?:\\.\\d+)?).*?is\\s+ETB\\s+"
                    "(?<balance>\\d[\\d,]*(?:\\.\\d+)?).*?CBE!\\s+https:\\/\\/apps\\.cbe\\.com\\."
                    "et:\\d+\\/\\?id=(?<reference>[A-Za-z0-9]+)"_s,
         .other = u"Dear Sara your Account 7*****9876 has been debited with ETB 23.00 . Service "
                  "charge of  ETB1.00 and VAT(15%) of ETB0.15 with a total of ETB24.15. Your "
                  "Current Balance is ETB 99.10. Thank you for Banking with CBE! "
                  "https://apps.cbe.com.et:100/?id=FT25001ZZZZZ99999999"_s,
         .otherFields = {{DraftField::Account, u"7*****9876"_s},
                         {DraftField::Amount, u"23.00"_s},
                         {DraftField::ServiceCharge, u"1.00"_s},
                         {DraftField::Vat, u"0.15"_s},
                         {DraftField::Balance, u"99.10"_s},
                         {DraftField::Reference, u"FT25001ZZZZZ99999999"_s}}},
        {.name = "a credit with a payer, a date and a reference after the name",
         .message = u"Dear Abebe your Account 1*****1234 has been Credited with ETB 5,000.00 from "
                    "Kebede Tadesse , on 06/03/2024 at 14:02:11 with Ref No FT24066KLMNO Your "
                    "Current Balance is ETB 13,248.45."_s,
         .marked = {{DraftField::Amount, u"5,000.00"_s},
                    {DraftField::Payer, u"Kebede Tadesse"_s},
                    {DraftField::Reference, u"FT24066KLMNO"_s},
                    {DraftField::Balance, u"13,248.45"_s}},
         .type = u"CREDIT"_s,
         .other = u"Dear Sara your Account 1*****5555 has been Credited with ETB 75.50 from "
                  "Almaz Bekele , on 17/11/2025 at 09:15:00 with Ref No FT25321XYZAB Your "
                  "Current Balance is ETB 1,000.00."_s,
         .otherFields = {{DraftField::Amount, u"75.50"_s},
                         {DraftField::Payer, u"Almaz Bekele"_s},
                         {DraftField::Reference, u"FT25321XYZAB"_s},
                         {DraftField::Balance, u"1000.00"_s}}},
        {.name = "a receiver at the end of the message and the wording's own type",
         .message = u"You have transfered ETB 2,000.00 to Tigist Alemu"_s,
         .marked = {{DraftField::Type, u"transfered"_s},
                    {DraftField::Amount, u"2,000.00"_s},
                    {DraftField::Receiver, u"Tigist Alemu"_s}},
         .pattern = u"You\\s+have\\s+(?<type>\\w+)\\s+ETB\\s+(?<amount>\\d[\\d,]*(?:\\.\\d+)?)"
                    "\\s+to\\s+(?<receiver>[^.,\\n]+)"_s,
         .other = u"You have transfered ETB 15.00 to Abel"_s,
         .otherFields = {{DraftField::Type, u"DEBIT"_s},
                         {DraftField::Amount, u"15.00"_s},
                         {DraftField::Receiver, u"Abel"_s}}},
        {.name = "a second span over the first and a repeated field are left out",
         .message = u"Paid 40.00 birr ref AB12"_s,
         .marked = {{DraftField::Amount, u"40.00"_s},
                    {DraftField::Balance, u"0.00"_s},
                    {DraftField::Amount, u"AB12"_s}},
         .pattern = u"Paid\\s+(?<amount>\\d[\\d,]*(?:\\.\\d+)?)"_s,
         .other = u"Paid 7 birr ref CD34"_s,
         .otherFields = {{DraftField::Amount, u"7.00"_s}}},
    };
    for (const DraftCase &test : cases) {
        SCOPED_TRACE(test.name);
        const QString pattern = draftPattern(test.message, spansOf(test.message, test.marked));
        // A case without a pattern is judged only by what its draft parses, which leaves the exact
        // wording of the regex open.
        if (!test.pattern.isEmpty()) {
            EXPECT_EQ(pattern.toStdString(), test.pattern.toStdString());
        }
        const Parser parser = parserFor(pattern, test.type);
        // The parser holds a single rule, so front is the drafted one. A broken regex cannot match
        // anything, so its reason is reported and the scans are skipped.
        if (parser.patterns().front().isBroken()) {
            ADD_FAILURE() << pattern.toStdString()
                          << " is broken: " << parser.patterns().front().brokenReason.toStdString();
            continue;
        }

        Fields ownFields;
        for (const Marked &mark : test.marked) {
            // Keeps the first mark of a field, as the draft does: in the last case the amount
            // stays 40.00 and the later mark on AB12 is ignored.
            if (!ownFields.count(mark.field))
                ownFields[mark.field] = mark.text;
        }
        // The received time plays no part in the fields compared here, so an invalid one will do.
        const auto own = parser.scan(test.message, QDateTime(), u"CBE"_s).transaction;
        const auto other = parser.scan(test.other, QDateTime(), u"CBE"_s).transaction;
        if (!own || !other) {
            ADD_FAILURE() << pattern.toStdString() << " does not parse "
                          << (own ? "the other message" : "the message it was drafted from");
            continue;
        }
        EXPECT_EQ(describe(fieldsOf(*other, test.otherFields)), describe(test.otherFields))
            << pattern.toStdString();
        // The message's own values, as the transaction holds them.
        Fields ownExpected = fieldsOf(*own, ownFields);
        // Despite its name, ownExpected holds what the parser found, and the marks are the
        // expectation. The excluded fields are reshaped on the way, so their marked text would not
        // compare equal: "1,500.00" becomes 1500.00 and "transfered" becomes DEBIT. Names,
        // accounts and references come through as marked.
        for (const auto &[field, value] : ownFields) {
            if (field != DraftField::Amount && field != DraftField::ServiceCharge
                && field != DraftField::Vat && field != DraftField::Type
                && field != DraftField::Balance) {
                EXPECT_EQ(ownExpected[field], value) << labelOf(field).toStdString();
            }
        }
    }
}

// A draft's type starts as CREDIT only where a whole word of the message says money came in.
TEST(RuleDraft, TheTypeStartsFromTheMessage)
{
    // Case does not matter, but word ends do. The hyphen in "re-credited" ends a word, while an
    // underscore, a digit or an accented letter touching "received" makes it part of a longer one.
    // "Credit" and "deposit" alone do not say that money came in, and without any such word, or
    // any text at all, the type is DEBIT.
    const struct
    {
        QString message;
        QString type;
    } cases[] = {
        {u"Your account has been credited with ETB 250.00."_s, u"CREDIT"_s},
        {u"You RECEIVED ETB 250.00 from Kebede."_s, u"CREDIT"_s},
        {u"ETB 1,000.00 Deposited to 1*****1234"_s, u"CREDIT"_s},
        {u"Money received."_s, u"CREDIT"_s},
        {u"received"_s, u"CREDIT"_s},
        {u"Amount re-credited: ETB 5.00"_s, u"CREDIT"_s},
        {u"Your account has been debited with ETB 250.00."_s, u"DEBIT"_s},
        {u"ETB 40.00 was withdrawn from account 1234."_s, u"DEBIT"_s},
        {u"Credit card bill due: ETB 300.00"_s, u"DEBIT"_s},
        {u"A deposit of ETB 10.00 is pending."_s, u"DEBIT"_s},
        {u"Payment unreceived"_s, u"DEBIT"_s},
        {u"creditedness"_s, u"DEBIT"_s},
        {u"received_at 10:00"_s, u"DEBIT"_s},
        {u"2received"_s, u"DEBIT"_s},
        {u"receivedé"_s, u"DEBIT"_s},
        {QString(), u"DEBIT"_s},
    };
    for (const auto &test : cases)
        EXPECT_EQ(draftType(test.message), test.type) << test.message.toStdString();
}
