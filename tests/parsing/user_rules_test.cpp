#include <gtest/gtest.h>

#include "parsing/config.h"
#include "parsing/config_error.h"
#include "parsing/user_rules.h"

using namespace korvis;
using namespace Qt::StringLiterals;

namespace {

UserRule userRule(qint64 bankId, const QString &regex, bool enabled, bool before)
{
    UserRule rule;
    rule.rule.bankId = bankId;
    rule.rule.type = u"DEBIT"_s;
    rule.rule.regex = regex;
    rule.rule.description = u"mine: "_s + regex;
    rule.rule.refRequired = false;
    rule.enabled = enabled;
    rule.beforeBankRules = before;
    return rule;
}

} // namespace

TEST(UserRules, RoundTripThroughTheDocument)
{
    const QList<UserRule> rules = {userRule(1, u"paid (?<amount>\\d+)"_s, true, false),
                                   userRule(2, u"got \"(?<amount>\\d+)\""_s, false, true)};
    EXPECT_EQ(userRulesFromJson(QString::fromUtf8(userRulesToJson(rules))), rules);
    // Left out, the two keys of our own mean enabled and after the bank's rules.
    const QList<UserRule> plain =
        userRulesFromJson(uR"j([{"bankId": 3, "type": "CREDIT", "regex": "x"}])j"_s);
    ASSERT_EQ(plain.size(), 1);
    EXPECT_TRUE(plain.front().enabled);
    EXPECT_FALSE(plain.front().beforeBankRules);
}

TEST(UserRules, ABrokenDocumentNamesWhatIsWrong)
{
    const struct
    {
        QString document;
        const char *reason;
    } cases[] = {
        {u"{"_s, "my rules: not valid JSON"},
        {u"{}"_s, "my rules: the top level must be an array"},
        {uR"j([{"bankId": 1, "regex": "x"}, {"regex": "y"}])j"_s, "my rules, rule #2: "},
        {uR"j([{"bankId": 1, "regex": "x", "placement": "first"}])j"_s,
         "my rules, rule #1: placement must be \"before\" or \"after\""},
        {uR"j([{"bankId": 1, "regex": "x", "enabled": "yes"}])j"_s, "my rules, rule #1: "},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.document.toStdString());
        try {
            userRulesFromJson(test.document);
            ADD_FAILURE() << "read";
        } catch (const ConfigError &error) {
            EXPECT_EQ(std::string(error.what()).rfind(test.reason, 0), 0u) << error.what();
        }
    }
}

// Enabled user rules join their bank's list, before or after the shipped ones as placed;
// disabled ones are left out.
TEST(UserRules, JoinTheRuleListInPlace)
{
    const QString banks = uR"j([{"id": 1, "shortName": "CBE", "codes": ["CBE"]}])j"_s;
    const QString shipped = uR"j([
        {"bankId": 1, "type": "DEBIT", "regex": "paid (?<amount>\\d+)"}
    ])j"_s;
    const QList<UserRule> mine = {
        userRule(1, u"(?<amount>\\d+) after"_s, true, false),
        userRule(1, u"(?<amount>\\d+) before"_s, true, true),
        userRule(1, u"(?<amount>\\d+) off"_s, false, true),
    };
    const ParsingConfig config = ParsingConfig::fromJsonStrings(banks, shipped, mine);
    // Each user rule knows its place in the user's document, for editing it from the list.
    std::vector<std::pair<QString, qsizetype>> list;
    for (const CompiledPattern &pattern : config.patterns())
        list.emplace_back(pattern.pattern.regex, pattern.userRuleIndex);
    EXPECT_EQ(list, (std::vector<std::pair<QString, qsizetype>>{{u"(?<amount>\\d+) before"_s, 1},
                                                                {u"paid (?<amount>\\d+)"_s, -1},
                                                                {u"(?<amount>\\d+) after"_s, 0}}));

    // Both the user's rule before and the shipped one match; the user's wins.
    const ParseOutcome outcome = config.parser().scan(u"paid 12 before"_s, std::nullopt, u"CBE"_s);
    EXPECT_EQ(outcome.ruleIndex, 0);
}
