/*
 * Checks how the bank and rule documents, together with a user's own rules, become a parsing
 * configuration. Faults fall into three grades: a broken document or strict key throws
 * ConfigError, a lenient key of the wrong type counts as absent, and a regex that cannot be used
 * leaves its rule in place, marked broken with a reason. Rules can be compiled at once or in the
 * background, and both ways must give the same patterns, the same order and the same scan results.
 * Group names are found by reading the regex text, so even a pattern that does not compile has
 * them.
 */
#include <gtest/gtest.h>

#include "parsing/config.h"
#include "parsing/config_error.h"

using namespace korvis;
using namespace Qt::StringLiterals;

namespace {

// The catalog behind most tests here: rules with bankId 1 belong to it, any other id names a bank
// it lacks.
const QString oneBank = uR"j([{"id": 1, "shortName": "CBE", "codes": ["CBE"]}])j"_s;

// Keeps the catalog fixed and valid, so a ConfigError from here comes from the rules.
ParsingConfig configWithRules(const QString &rules)
{
    return ParsingConfig::fromJsonStrings(oneBank, rules);
}

} // namespace

TEST(NamedGroups, FindsDeclaredNamesTextually)
{
    // Lookbehinds open with "(?<" too, but "=" or "!" cannot start a name. Neither can a digit,
    // and "b-c" fails at its hyphen. A repeated name is listed once, where it first appears. The
    // search is purely textual, so "(?<inClass>" counts even inside a character class, and the
    // failed outer "(?<" does not hide the "inner" that follows it.
    const std::pair<QString, QStringList> cases[] = {
        {uR"j(paid (?<amount>[\d,.]+) ref (?<reference>\w+))j"_s, {u"amount"_s, u"reference"_s}},
        {uR"j((?<=ETB )(?<amount>\d+))j"_s, {u"amount"_s}},
        {uR"j((?<!x)(?<_a1>y))j"_s, {u"_a1"_s}},
        {uR"j((?<a>x)|(?<b>y)|(?<a>z))j"_s, {u"a"_s, u"b"_s}},
        {uR"j([(?<inClass>)])j"_s, {u"inClass"_s}},
        {uR"j((?<1st>x)(?<ok>y))j"_s, {u"ok"_s}},
        {uR"j((?<amount>\d+)j"_s, {u"amount"_s}}, // unclosed: still declared
        {uR"j((?<ሀ>x)(?<b-c>y))j"_s, {}},
        {uR"j((?<(?<inner>x)>))j"_s, {u"inner"_s}},
        {QString(), {}},
    };
    for (const auto &[source, names] : cases)
        EXPECT_EQ(namedGroups(source), names) << source.toStdString();
}

TEST(ParsingConfigBuild, RejectsDocumentsThatBreakStrictRules)
{
    // Reading a list element of this depth as text would recurse once per level.
    const QString deeplyNested = QString(100'000, u'[') + QString(100'000, u']');
    // Each pair is a banks document, then a rules document. Except where the rules stand beside an
    // empty catalog, the rules are "[]", so each case has a single faulty side.
    const std::pair<QString, QString> invalid[] = {
        {u"not json"_s, u"[]"_s},
        {u"[]"_s, u"{"_s},
        {uR"j({"id": 1})j"_s, u"[]"_s},
        {u"[]"_s, uR"j({"bankId": 1, "regex": "x"})j"_s},
        {u"[1]"_s, u"[]"_s},
        {u"[]"_s, u"[\"rule\"]"_s},
        {u"[]"_s, uR"j([{"bankId": 3.0, "regex": "x"}])j"_s},
        {u"[]"_s, uR"j([{"bankId": "3", "regex": "x"}])j"_s},
        {u"[]"_s, uR"j([{"regex": "x"}])j"_s},
        {u"[]"_s, uR"j([{"bankId": 3}])j"_s},
        {u"[]"_s, uR"j([{"bankId": 3, "regex": 5}])j"_s},
        // Numbers past what a double holds are not JSON this program can read.
        {uR"j([{"id": 1, "maskPattern": 1e400}])j"_s, u"[]"_s},
        {u"[]"_s, uR"j([{"bankId": 21e308, "regex": "x"}])j"_s},
        {uR"j([{"id": 1, "codes": )j"_s + deeplyNested + u"}]"_s, u"[]"_s},
        {u"[]"_s, uR"j([{"bankId": 1, "regex": "x", "type": )j"_s + deeplyNested + u"}]"_s},
    };
    // A rule list compiled on another thread is still read here, so its faults reach the caller.
    for (const RuleCompilation compilation :
         {RuleCompilation::now, RuleCompilation::inBackground}) {
        // Only fromJsonStrings runs inside the check, so a fault that surfaced later, when the
        // patterns are asked for, would fail the test in background mode.
        for (const auto &[banks, rules] : invalid) {
            EXPECT_THROW(ParsingConfig::fromJsonStrings(banks, rules, {}, compilation), ConfigError)
                << banks.toStdString() << " / " << rules.toStdString();
        }
    }
}

TEST(ParsingConfigBuild, ErrorNamesTheDocumentAndRule)
{
    try {
        // The first rule is valid, so the error has to name the second, counted from 1, and the
        // document it stands in.
        configWithRules(uR"j([{"bankId": 1, "regex": "x"}, {"bankId": "1", "regex": "y"}])j"_s);
        FAIL() << "expected a ConfigError";
    } catch (const ConfigError &error) {
        EXPECT_STREQ(error.what(),
                     "sms_patterns.json, rule #2: \"bankId\" must be an integer number");
    }
}

TEST(ParsingConfigBuild, ReadsLenientKeysQuietly)
{
    // Nothing is converted: the text "true" and the number 1 leave their flags unset instead of
    // becoming true. Unknown keys are ignored.
    const ParsingConfig config = configWithRules(uR"j([
        {"bankId": 1, "regex": "a", "type": 5, "description": ["x"],
         "refRequired": "true", "hasAccount": 1},
        {"bankId": 1, "regex": "b", "type": "DEBIT", "description": "Debit alert",
         "refRequired": false, "hasAccount": true, "unknownKey": {}},
        {"bankId": 1, "regex": "c", "type": null, "refRequired": null}
    ])j"_s);
    const auto &patterns = config.patterns();
    ASSERT_EQ(patterns.size(), 3u);
    EXPECT_EQ(patterns[0].pattern.type, QString());
    EXPECT_EQ(patterns[0].pattern.description, QString());
    EXPECT_FALSE(patterns[0].pattern.refRequired.has_value());
    EXPECT_FALSE(patterns[0].pattern.hasAccount.has_value());
    EXPECT_EQ(patterns[1].pattern.type, u"DEBIT"_s);
    EXPECT_EQ(patterns[1].pattern.description, u"Debit alert"_s);
    // An unset optional does not equal false, so this also proves that the flag was present and
    // kept.
    EXPECT_EQ(patterns[1].pattern.refRequired, false);
    EXPECT_EQ(patterns[1].pattern.hasAccount, true);
    EXPECT_EQ(patterns[2].pattern.type, QString());
    EXPECT_FALSE(patterns[2].pattern.refRequired.has_value());
}

TEST(ParsingConfigBuild, KeepsBrokenRulesInPlaceAndReportsThem)
{
    // JSON turns each doubled backslash into one, so the regex sees \d+. A bankId missing from the
    // catalog does not make a rule broken.
    const ParsingConfig config = configWithRules(uR"j([
        {"bankId": 1, "regex": "paid (?<amount>\\d+)"},
        {"bankId": 1, "regex": "paid (?<amount>\\d+", "description": "unclosed"},
        {"bankId": 1, "regex": "(?i)paid", "description": "inline flag"},
        {"bankId": 9, "regex": "fine, for a bank that is not in the catalog"}
    ])j"_s);
    const auto &patterns = config.patterns();
    ASSERT_EQ(patterns.size(), 4u);
    EXPECT_FALSE(patterns[0].isBroken());
    EXPECT_TRUE(patterns[1].isBroken());
    // The group is still listed although the pattern never closes, because names come from the
    // text and not from a compiled regex.
    EXPECT_EQ(patterns[1].groups, QStringList{u"amount"_s});
    EXPECT_FALSE(patterns[1].brokenReason.isEmpty());
    EXPECT_TRUE(patterns[2].isBroken());
    EXPECT_FALSE(patterns[3].isBroken());

    // Broken rules are reported in document order and also stay in patterns(), so the positions of
    // the rules after them do not shift.
    const auto broken = config.brokenPatterns();
    ASSERT_EQ(broken.size(), 2u);
    EXPECT_EQ(broken[0].pattern.description, u"unclosed"_s);
    EXPECT_EQ(broken[1].pattern.description, u"inline flag"_s);
}

// A pattern longer than any rule needs is broken for its length before it is parsed: a
// mebibyte that would fail to parse only at its end names its length, not its syntax.
TEST(ParsingConfigBuild, APatternLongerThanAnyRuleNeedsIsBrokenUnread)
{
    const QString tooLong = u"longer than 16,384 characters, more than any rule needs"_s;
    // An empty reason means that the rule must compile. The limit itself, 16 * 1024 = 16,384
    // units, is still allowed; one more is not.
    const struct
    {
        const char *name;
        QString regex;
        QString reason;
    } cases[] = {
        {"at the limit", QString(16 * 1024, u'a'), QString()},
        {"one unit over it", QString(16 * 1024 + 1, u'a'), tooLong},
        {"a mebibyte that is unclosed at its end", QString(1024 * 1024, u'a') + u'(', tooLong},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.name);
        // The regex is pasted into the JSON unescaped, which works only because these cases
        // contain no quotes or backslashes.
        const ParsingConfig config =
            configWithRules(uR"j([{"bankId": 1, "regex": ")j"_s + test.regex + uR"j("}])j"_s);
        const CompiledPattern &rule = config.patterns().front();
        EXPECT_EQ(rule.isBroken(), !test.reason.isEmpty());
        EXPECT_EQ(rule.brokenReason, test.reason);
        EXPECT_EQ(config.brokenPatterns().size(), test.reason.isEmpty() ? 0u : 1u);
    }
}

TEST(ParsingConfigBuild, CompilesTheSameRulesInTheBackgroundAsAtOnce)
{
    // The unclosed second rule makes the comparison cover broken rules as well as working ones.
    const QString rules = uR"j([
        {"bankId": 1, "regex": "paid (?<amount>\\d+) ref (?<reference>\\w+)", "type": "DEBIT",
         "description": "shipped"},
        {"bankId": 1, "regex": "paid (?<amount>\\d+", "description": "unclosed"}
    ])j"_s;
    // This regex bypasses JSON, so its doubled backslash is undone by the C++ literal alone.
    const auto userRule = [](const QString &description, bool before) {
        UserRule rule;
        rule.rule.bankId = 1;
        rule.rule.regex = u"got (?<amount>\\d+)"_s;
        rule.rule.type = u"CREDIT"_s;
        rule.rule.description = description;
        rule.beforeBankRules = before;
        return rule;
    };
    // The rule meant to come last is listed first, so the final order can come only from
    // beforeBankRules and not from the position in this list.
    const QList<UserRule> userRules{userRule(u"mine, after"_s, false),
                                    userRule(u"mine, before"_s, true)};
    const ParsingConfig now =
        ParsingConfig::fromJsonStrings(oneBank, rules, userRules, RuleCompilation::now);
    const ParsingConfig later =
        ParsingConfig::fromJsonStrings(oneBank, rules, userRules, RuleCompilation::inBackground);
    // A copy taken while the rules may still be compiling shares them once they are done.
    const ParsingConfig copy = later;

    EXPECT_EQ(later.catalog().banks().size(), 1u);
    // The original and its copy go through the same checks, so the copy must end up with the
    // compiled rules too.
    for (const ParsingConfig *config : {&later, &copy}) {
        const auto &patterns = config->patterns();
        ASSERT_EQ(patterns.size(), now.patterns().size());
        for (std::size_t index = 0; index < patterns.size(); ++index) {
            // The rules compiled at once serve as the reference, compared index by index, so a
            // difference in order fails as well. The size check above keeps this index in range.
            const CompiledPattern &expected = now.patterns()[index];
            EXPECT_EQ(patterns[index].pattern, expected.pattern) << index;
            EXPECT_EQ(patterns[index].userRuleIndex, expected.userRuleIndex) << index;
            EXPECT_EQ(patterns[index].isBroken(), expected.isBroken()) << index;
            EXPECT_EQ(patterns[index].groups, expected.groups) << index;
        }
        EXPECT_EQ(config->brokenPatterns().size(), 1u);
        // The first body fits the shipped rule, the second the regex that both user rules share,
        // and the third none. Comparing ruleIndex as well as status shows that the same rule wins
        // in both configurations.
        for (const QString &body : {u"paid 120 ref FT12"_s, u"got 45"_s, u"nothing"_s}) {
            const ParseOutcome expected = now.parser().scan(body, std::nullopt, u"CBE");
            const ParseOutcome outcome = config->parser().scan(body, std::nullopt, u"CBE");
            EXPECT_EQ(outcome.status, expected.status) << body.toStdString();
            EXPECT_EQ(outcome.ruleIndex, expected.ruleIndex) << body.toStdString();
        }
    }
    // Two shipped rules and two user rules make four: the "before" rule at 0, the shipped ones at
    // 1 and 2, the "after" rule at 3.
    ASSERT_EQ(now.patterns().size(), 4u);
    EXPECT_EQ(now.patterns()[0].pattern.description, u"mine, before"_s);
    EXPECT_EQ(now.patterns()[3].pattern.description, u"mine, after"_s);
}
