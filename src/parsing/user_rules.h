#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "parsing/sms_pattern.h"

namespace korvis {

// A rule the user wrote, kept in their own rules document beside the shipped configuration.
struct UserRule
{
    SmsPattern rule;
    bool enabled = true;
    bool beforeBankRules = false; // tried before the shipped rules of its bank, else after

    friend bool operator==(const UserRule &, const UserRule &) = default;
};

// The user rules document is a JSON array of sms_patterns.json elements, each with two more
// keys: "enabled" (true when left out) and "placement", "before" or "after" its bank's shipped
// rules ("after" when left out). Throws ConfigError naming what is wrong.
QList<UserRule> userRulesFromJson(const QString &json);
QByteArray userRulesToJson(const QList<UserRule> &rules);

} // namespace korvis
