/*
 * Converts between the text of the user's rules document and a list of UserRule values, keeping
 * the order both ways. SmsPattern reads and writes the pattern's own keys, and the two extra keys
 * are handled here beside them. One bad element ends the whole read with an exception, so a caller
 * never gets a partial list.
 */
#include "parsing/user_rules.h"

#include <nlohmann/json.hpp>

#include "parsing/config_error.h"
#include "parsing/config_json.h"

namespace korvis {

namespace {

constexpr const char *documentName = "my rules";

UserRule userRuleFromJson(const nlohmann::json &element)
{
    UserRule rule;
    rule.rule = SmsPattern::fromJson(element);
    rule.enabled = config_json::optionalBool(element, "enabled").value_or(true);
    const std::optional<QString> placement = config_json::optionalString(element, "placement");
    if (placement && *placement != u"before" && *placement != u"after")
        throw ConfigError("placement must be \"before\" or \"after\"");
    // An absent placement compares unequal to the text, so it gives false just as "after" does.
    rule.beforeBankRules = placement == u"before";
    return rule;
}

} // namespace

QList<UserRule> userRulesFromJson(const QString &json)
{
    const nlohmann::json elements = config_json::parseArrayDocument(json, documentName);
    QList<UserRule> rules;
    for (std::size_t index = 0; index < elements.size(); ++index) {
        try {
            rules.append(userRuleFromJson(elements[index]));
        } catch (const ConfigError &error) {
            // Counted from one for the reader: a fault in elements[0] is reported as "my rules,
            // rule #1: ...".
            throw ConfigError(std::string(documentName) + ", rule #" + std::to_string(index + 1)
                              + ": " + error.what());
        }
    }
    return rules;
}

QByteArray userRulesToJson(const QList<UserRule> &rules)
{
    nlohmann::json elements = nlohmann::json::array();
    for (const UserRule &rule : rules) {
        nlohmann::json element = rule.rule.toJson();
        element["enabled"] = rule.enabled;
        // Both keys are written even at their default values.
        element["placement"] = rule.beforeBankRules ? "before" : "after";
        elements.push_back(std::move(element));
    }
    // One rule a line pair of indents: a document the user may read and mend by hand.
    return QByteArray::fromStdString(elements.dump(2) + '\n');
}

} // namespace korvis
