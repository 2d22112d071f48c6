#include "parsing/config.h"

#include <nlohmann/json.hpp>

#include "parsing/config_error.h"
#include "parsing/config_json.h"
#include "parsing/rule_index.h"

namespace korvis {

namespace {

// A rule as read, and its position in the user's own document when it is one of theirs.
struct ReadRule
{
    SmsPattern pattern;
    qsizetype userRuleIndex = -1;
};

} // namespace

ParsingConfig ParsingConfig::fromJsonStrings(const QString &banksJson, const QString &patternsJson,
                                             const QList<UserRule> &userRules,
                                             RuleCompilation compilation)
{
    const nlohmann::json banks = config_json::parseArrayDocument(banksJson, "banks.json");
    const nlohmann::json rules = config_json::parseArrayDocument(patternsJson, "sms_patterns.json");

    // Every rule is read here, so that a document's fault is thrown to the caller; only the
    // compiling, which keeps a rule that does not compile as a broken one, may be left to
    // another thread.
    std::vector<ReadRule> read;
    read.reserve(rules.size() + std::size_t(userRules.size()));
    const auto addUserRules = [&](bool before) {
        for (qsizetype index = 0; index < userRules.size(); ++index) {
            const UserRule &rule = userRules[index];
            if (rule.enabled && rule.beforeBankRules == before)
                read.push_back({rule.rule, index});
        }
    };
    // A bank's rules are tried in list order.
    addUserRules(true);
    for (std::size_t index = 0; index < rules.size(); ++index) {
        try {
            read.push_back({SmsPattern::fromJson(rules[index])});
        } catch (const ConfigError &error) {
            throw ConfigError("sms_patterns.json, rule #" + std::to_string(index + 1) + ": "
                              + error.what());
        }
    }
    addUserRules(false);

    auto compile = [read = std::move(read)]() mutable {
        auto patterns = std::make_shared<std::vector<CompiledPattern>>();
        patterns->reserve(read.size());
        for (ReadRule &rule : read)
            patterns->emplace_back(std::move(rule.pattern)).userRuleIndex = rule.userRuleIndex;
        Rules compiled;
        compiled.index = std::make_shared<const RuleIndex>(*patterns);
        compiled.patterns = std::move(patterns);
        return compiled;
    };

    ParsingConfig config;
    config.m_catalog = std::make_shared<const BankCatalog>(BankCatalog::fromJson(banks));
    if (compilation == RuleCompilation::inBackground) {
        config.m_rules = std::async(std::launch::async, std::move(compile)).share();
    } else {
        std::promise<Rules> compiled;
        compiled.set_value(compile());
        config.m_rules = compiled.get_future().share();
    }
    return config;
}

ParsingConfig ParsingConfig::fromDocuments(const ConfigDocuments &documents,
                                           RuleCompilation compilation)
{
    return fromJsonStrings(documents.banksJson, documents.patternsJson, documents.userRules,
                           compilation);
}

std::vector<CompiledPattern> ParsingConfig::brokenPatterns() const
{
    std::vector<CompiledPattern> broken;
    for (const CompiledPattern &pattern : patterns()) {
        if (pattern.isBroken())
            broken.push_back(pattern);
    }
    return broken;
}

Parser ParsingConfig::parser() const
{
    const Rules &compiled = rules();
    return Parser(m_catalog, compiled.patterns, compiled.index);
}

} // namespace korvis
