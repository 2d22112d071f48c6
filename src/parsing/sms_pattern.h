#pragma once

#include "parsing/ecma/regex.h"

#include <QString>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>

#include <optional>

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
    QStringList groups;
};

} // namespace korvis
