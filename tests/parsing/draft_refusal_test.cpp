#include <gtest/gtest.h>

#include "../support/qt_printing.h"
#include "parsing/draft_refusal.h"

using namespace korvis;
using namespace Qt::StringLiterals;

namespace korvis {

// The field and the sentence, for a failure message.
static void PrintTo(const DraftRefusal &refusal, std::ostream *out)
{
    *out << (refusal.field == DraftRefusal::Field::pattern ? "pattern: " : "description: ")
         << refusal.reason.toStdString();
}

} // namespace korvis

namespace {

const QString message = u"Dear Abebe you received ETB 250.00 from Kebede Tola, ref AB12CD34."_s;

DraftRule draftOf(const QString &description, const QString &regex)
{
    DraftRule draft;
    draft.rule = {.bankId = 1, .type = u"CREDIT"_s, .regex = regex, .description = description};
    return draft;
}

} // namespace

// A draft is refused for the first field that needs a change, in the order the editor shows
// them, with a sentence that says what to do; a kept draft has nothing to refuse.
TEST(DraftRefusal, TheFirstFieldToChangeAndWhy)
{
    using Field = DraftRefusal::Field;
    const QString amount = u"received ETB (?<amount>[\\d,.]+\\d)"_s;
    const struct
    {
        const char *name;
        QString description;
        QString regex;
        QString message;
        std::optional<DraftRefusal> refusal;
    } cases[] = {
        {"kept", u"CBE: received"_s, amount, message, std::nullopt},
        {"kept without a message to match",
         u"CBE: received"_s,
         u"paid (?<amount>\\d+)"_s,
         {},
         std::nullopt},
        {"no description",
         {},
         amount,
         message,
         DraftRefusal{Field::description,
                      u"Give the rule a description: the rules list names it by that."_s}},
        {"a description of white space only, before an empty pattern",
         u" \t\u00a0"_s,
         {},
         message,
         DraftRefusal{Field::description,
                      u"Give the rule a description: the rules list names it by that."_s}},
        {"no pattern, with a message to mark",
         u"CBE: received"_s,
         {},
         message,
         DraftRefusal{Field::pattern,
                      u"Write a pattern, or select a part of the message and mark it."_s}},
        {"a pattern of white space only, without a message",
         u"CBE: received"_s,
         u"  \n "_s,
         {},
         DraftRefusal{Field::pattern, u"Write a pattern for the rule to match."_s}},
        {"a pattern that does not compile", u"CBE: received"_s, u"ETB (?<amount>\\d+"_s, message,
         DraftRefusal{Field::pattern, u"At 4: unterminated group at offset 4"_s}},
        {"a pattern that misses its message", u"CBE: received"_s, u"paid (?<amount>\\d+)"_s,
         message,
         DraftRefusal{Field::pattern, u"The pattern matches nothing in the message, so the "
                                      "rule would not parse it."_s}},
        // Compiled case-insensitive and with \s for any white space, as the rules are.
        {"a match in another case and spacing", u"CBE: received"_s, u"YOU\\s+RECEIVED\\s+ETB"_s,
         message, std::nullopt},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(refuseDraft(draftOf(test.description, test.regex), test.message), test.refusal);
    }
}
