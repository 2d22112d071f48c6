#include "parsing/config.h"

#include "parsing/config_error.h"
#include "parsing/config_json.h"
#include "parsing/rule_index.h"

#include <nlohmann/json.hpp>

namespace korvis {

ParsingConfig ParsingConfig::fromJsonStrings(const QString &banksJson, const QString &patternsJson,
                                             const QList<UserRule> &userRules)
{
    const nlohmann::json banks = config_json::parseArrayDocument(banksJson, "banks.json");
    const nlohmann::json rules = config_json::parseArrayDocument(patternsJson, "sms_patterns.json");

    auto patterns = std::make_shared<std::vector<CompiledPattern>>();
    patterns->reserve(rules.size() + std::size_t(userRules.size()));
    const auto addUserRules = [&](bool before) {
        for (qsizetype index = 0; index < userRules.size(); ++index) {
            const UserRule &rule = userRules[index];
            if (rule.enabled && rule.beforeBankRules == before)
                patterns->emplace_back(rule.rule).userRuleIndex = index;
        }
    };
    // A bank's rules are tried in list order.
    addUserRules(true);
    for (std::size_t index = 0; index < rules.size(); ++index) {
        try {
            patterns->emplace_back(SmsPattern::fromJson(rules[index]));
        } catch (const ConfigError &error) {
            throw ConfigError("sms_patterns.json, rule #" + std::to_string(index + 1) + ": "
                              + error.what());
        }
    }
    addUserRules(false);

    ParsingConfig config;
    config.m_catalog = std::make_shared<const BankCatalog>(BankCatalog::fromJson(banks));
    config.m_index = std::make_shared<const RuleIndex>(*patterns);
    config.m_patterns = std::move(patterns);
    return config;
}

ParsingConfig ParsingConfig::fromDocuments(const ConfigDocuments &documents)
{
    return fromJsonStrings(documents.banksJson, documents.patternsJson, documents.userRules);
}

std::vector<CompiledPattern> ParsingConfig::brokenPatterns() const
{
    std::vector<CompiledPattern> broken;
    for (const CompiledPattern &pattern : *m_patterns) {
        if (pattern.isBroken())
            broken.push_back(pattern);
    }
    return broken;
}

Parser ParsingConfig::parser() const
{
    return Parser(m_catalog, m_patterns, m_index);
}

} // namespace korvis
