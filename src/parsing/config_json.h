#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include <QString>

// Reading helpers shared by the two configuration documents: strict keys raise ConfigError,
// lenient keys fall back quietly.
namespace korvis::config_json {

QString text(const std::string &utf8);

// The value under `key`, or nullptr when the key is absent or JSON null.
const nlohmann::json *valueOf(const nlohmann::json &object, const char *key);

// An integer written without fraction or exponent; anything else raises.
qint64 requiredInteger(const nlohmann::json &object, const char *key);
std::optional<qint64> optionalInteger(const nlohmann::json &object, const char *key);
QString requiredString(const nlohmann::json &object, const char *key);
std::optional<QString> optionalString(const nlohmann::json &object, const char *key);
std::optional<bool> optionalBool(const nlohmann::json &object, const char *key);
// Strict: an array or nothing.
const nlohmann::json *optionalArray(const nlohmann::json &object, const char *key);

// Lenient: the string, or empty text for anything else.
QString lenientString(const nlohmann::json &object, const char *key);
// Lenient: a JSON boolean, or absent for anything else.
std::optional<bool> lenientBool(const nlohmann::json &object, const char *key);

// The text form of a list element: strings as they are, numbers as their digits, booleans as
// "true" and "false".
QString elementText(const nlohmann::json &element);

// Decodes a whole document that must be an array of objects; `documentName` prefixes errors.
nlohmann::json parseArrayDocument(const QString &documentText, const char *documentName);

} // namespace korvis::config_json
