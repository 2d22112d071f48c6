#include "parsing/sms_pattern.h"

#include <nlohmann/json.hpp>

#include "parsing/config_error.h"
#include "parsing/config_json.h"

namespace korvis {

namespace {

// ASCII letters only, unlike QChar::isLetter: an accented letter ends a name.
bool isNameStart(QChar character)
{
    const char16_t unit = character.unicode();
    return (unit >= u'A' && unit <= u'Z') || (unit >= u'a' && unit <= u'z') || unit == u'_';
}

bool isNamePart(QChar character)
{
    return isNameStart(character) || (character.unicode() >= u'0' && character.unicode() <= u'9');
}

} // namespace

SmsPattern SmsPattern::fromJson(const nlohmann::json &object)
{
    using namespace config_json;
    if (!object.is_object())
        throw ConfigError("a rule must be a JSON object");
    SmsPattern pattern;
    pattern.bankId = requiredInteger(object, "bankId");
    pattern.type = lenientString(object, "type");
    pattern.regex = requiredString(object, "regex");
    pattern.description = lenientString(object, "description");
    pattern.refRequired = lenientBool(object, "refRequired");
    pattern.hasAccount = lenientBool(object, "hasAccount");
    return pattern;
}

nlohmann::json SmsPattern::toJson() const
{
    nlohmann::json object{{"bankId", bankId},
                          {"type", type.toStdString()},
                          {"regex", regex.toStdString()},
                          {"description", description.toStdString()}};
    // Tests whether the flag is set, not its value: a flag set to false is written as false, and
    // an unset one gets no key, so all three states survive a round trip.
    if (refRequired)
        object["refRequired"] = *refRequired;
    if (hasAccount)
        object["hasAccount"] = *hasAccount;
    return object;
}

// The textual search for "(?<" NAME ">", left to right without overlaps: the same answer as
// the expression \(\?<([A-Za-z_][A-Za-z0-9_]*)> would give, without compiling one.
QStringList namedGroups(QStringView source)
{
    QStringList names;
    qsizetype position = 0;
    while ((position = source.indexOf(u"(?<", position)) >= 0) {
        const qsizetype nameStart = position + 3;
        qsizetype nameEnd = nameStart;
        // A lookbehind, "(?<=" or "(?<!", fails here and declares no name.
        if (nameEnd < source.size() && isNameStart(source[nameEnd])) {
            ++nameEnd;
            while (nameEnd < source.size() && isNamePart(source[nameEnd]))
                ++nameEnd;
            if (nameEnd < source.size() && source[nameEnd] == u'>') {
                const QString name = source.sliced(nameStart, nameEnd - nameStart).toString();
                if (!names.contains(name))
                    names.append(name);
                position = nameEnd + 1;
                continue;
            }
        }
        // One step only, so that a group starting inside the rejected text is still found: in
        // "(?<a(?<b>x)" the try at 0 fails at the second "(", and the next search finds b's group
        // at 4.
        ++position;
    }
    return names;
}

// Members are initialised in the order the struct declares them, pattern before groups, so the
// scan reads the stored pattern; `rule` has been moved from by then.
CompiledPattern::CompiledPattern(SmsPattern rule)
    : pattern(std::move(rule))
    , groups(namedGroups(pattern.regex))
{
    try {
        compiled = EcmaRegex::compile(pattern.regex);
    } catch (const EcmaSyntaxError &error) {
        brokenReason = QString::fromUtf8(error.what());
        brokenOffset = error.offset();
    }
}

} // namespace korvis
