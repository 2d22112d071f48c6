/*
 * Turns parsed JSON values into Qt types for the configuration readers. parseArrayDocument
 * produces the document, and the key readers then fetch single values through valueOf, which makes
 * a JSON null count as an absent key for all of them. The strict readers report a wrong type
 * through fail() as a ConfigError, while the lenient ones treat it as absent.
 */
#include "parsing/config_json.h"

#include "parsing/config_error.h"
#include "text/json_depth.h"
#include "text/number_text.h"

namespace korvis::config_json {

namespace {

// Being [[noreturn]], it can end a function that returns a value. The message reads, for example:
// "id" must be an integer number.
[[noreturn]] void fail(const char *key, const char *expectation)
{
    throw ConfigError(std::string("\"") + key + "\" must be " + expectation);
}

} // namespace

QString text(const std::string &utf8)
{
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

// The result points into `object` and is valid only while that stays alive and unchanged. On a
// value that is not an object, find() reports nothing found, so the key counts as absent.
const nlohmann::json *valueOf(const nlohmann::json &object, const char *key)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return nullptr;
    return &*found;
}

std::optional<qint64> optionalInteger(const nlohmann::json &object, const char *key)
{
    const nlohmann::json *value = valueOf(object, key);
    if (!value)
        return std::nullopt;
    // 1.0 and 1e3 are stored as floating-point numbers and so refused, whole as they are.
    if (value->is_number_integer())
        return value->get<qint64>();
    // An unsigned value beyond the signed range is not an id or count anyone writes.
    fail(key, "an integer number");
}

qint64 requiredInteger(const nlohmann::json &object, const char *key)
{
    // A wrong type already throws inside optionalInteger; only an absent or null key gets as far
    // as the message below.
    if (const auto value = optionalInteger(object, key))
        return *value;
    fail(key, "present, an integer number");
}

std::optional<QString> optionalString(const nlohmann::json &object, const char *key)
{
    const nlohmann::json *value = valueOf(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        fail(key, "a string");
    return text(value->get_ref<const std::string &>());
}

QString requiredString(const nlohmann::json &object, const char *key)
{
    if (auto value = optionalString(object, key))
        return *std::move(value);
    fail(key, "present, a string");
}

std::optional<bool> optionalBool(const nlohmann::json &object, const char *key)
{
    const nlohmann::json *value = valueOf(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_boolean())
        fail(key, "true or false");
    return value->get<bool>();
}

// The elements are not checked. An empty array gives a pointer, not null, which lets a caller tell
// it from an absent key.
const nlohmann::json *optionalArray(const nlohmann::json &object, const char *key)
{
    const nlohmann::json *value = valueOf(object, key);
    if (value && !value->is_array())
        fail(key, "an array");
    return value;
}

QString lenientString(const nlohmann::json &object, const char *key)
{
    const nlohmann::json *value = valueOf(object, key);
    // Callers cannot tell a missing key or a wrong type from a string that is really empty.
    if (value && value->is_string())
        return text(value->get_ref<const std::string &>());
    return {};
}

std::optional<bool> lenientBool(const nlohmann::json &object, const char *key)
{
    const nlohmann::json *value = valueOf(object, key);
    if (value && value->is_boolean())
        return value->get<bool>();
    return std::nullopt;
}

QString elementText(const nlohmann::json &element)
{
    switch (element.type()) {
    case nlohmann::json::value_t::string:
        return text(element.get_ref<const std::string &>());
    // The parser stores negative whole numbers as signed and the others as unsigned, so both cases
    // occur; the unsigned one keeps digits up to 18446744073709551615.
    case nlohmann::json::value_t::number_integer:
        return QString::number(element.get<qint64>());
    case nlohmann::json::value_t::number_unsigned:
        return QString::number(element.get<quint64>());
    case nlohmann::json::value_t::number_float:
        return numberText(element.get<double>());
    case nlohmann::json::value_t::boolean:
        return element.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        // null, objects and arrays: their JSON text, which can only ever match as a code
        // by accident of its letters, never break the catalog.
        return text(element.dump());
    }
}

nlohmann::json parseArrayDocument(const QString &documentText, const char *documentName)
{
    nlohmann::json document;
    bool tooDeep = false;
    try {
        document = nlohmann::json::parse(documentText.toStdString(), depthLimit(tooDeep));
    } catch (const nlohmann::json::exception &error) {
        // Syntax errors, and numbers too large for a double (reported as out of range).
        throw ConfigError(std::string(documentName) + ": not valid JSON: " + error.what());
    }
    // The depth limit reports through this flag rather than by an exception. It is tested before
    // the array check, so that a document nested too deep gets this message whatever shape the
    // parse left.
    if (tooDeep) {
        throw ConfigError(std::string(documentName) + ": nested more than "
                          + std::to_string(maximumJsonDepth) + " levels deep");
    }
    // Only the top level is checked, and an empty array passes. Whether each element is an object
    // is left to its reader, as in Bank::fromJson.
    if (!document.is_array())
        throw ConfigError(std::string(documentName) + ": the top level must be an array");
    return document;
}

} // namespace korvis::config_json
