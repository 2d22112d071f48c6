#pragma once

#include <optional>

#include <nlohmann/json_fwd.hpp>

#include <QString>
#include <QStringList>

#include "parsing/ecma/regex.h"

namespace korvis {

struct SmsPattern
{
    qint64 bankId = 0;
    QString type;
    QString regex;
    QString description;
    std::optional<bool> refRequired; // three states: required, made up, neither
    std::optional<bool> hasAccount;

    static SmsPattern fromJson(const nlohmann::json &object);
    // The element as sms_patterns.json holds it; the two flags only when set.
    nlohmann::json toJson() const;

    friend bool operator==(const SmsPattern &, const SmsPattern &) = default;
};

// The named-group names a source declares, found textually, in order of first appearance.
// A source that does not compile still declares its names.
QStringList namedGroups(QStringView source);

struct CompiledPattern
{
    explicit CompiledPattern(SmsPattern pattern);

    bool isBroken() const { return !compiled.has_value(); }

    SmsPattern pattern;
    std::optional<EcmaRegex> compiled; // absent when the source does not compile
    QString brokenReason;              // one line, set exactly when the rule is broken
    qsizetype brokenOffset = -1;       // where in the source it goes wrong, when known
    QStringList groups;
    // Its position in the user's own rules document; -1 for a rule of sms_patterns.json.
    qsizetype userRuleIndex = -1;
    bool isUserRule() const { return userRuleIndex >= 0; }
};

} // namespace korvis
