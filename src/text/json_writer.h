#pragma once

#include <QByteArray>
#include <QStringView>

#include "text/json_value.h"

namespace korvis {

// How object members are laid out. The import files want keys in ascending UTF-16 code-unit
// order (so "balance" comes before "bankId", and a key with a surrogate pair before one with
// U+FFFF); the bundle keeps the order its members were built in.
enum class JsonKeyOrder { inserted, codeUnits };

// UTF-8 JSON text in the program's canonical form. Strings escape only `"`, `\` and the
// controls below U+0020 (\b \t \n \f \r, the rest as \u00xx); all other text is written as
// itself, except that a lone surrogate becomes \udxxx so the output stays valid UTF-8.
// Integers are written in decimal, doubles as number text, and a non-finite double as null.
namespace JsonWriter {

// No white space at all.
QByteArray compact(const JsonValue &value, JsonKeyOrder order);

// Appends to `utf8`, for callers that build one buffer out of many records (one JSON line
// each); the object overload writes a record without wrapping it in a JsonValue first.
void appendCompact(QByteArray &utf8, const JsonValue &value, JsonKeyOrder order);
void appendCompact(QByteArray &utf8, const JsonObject &object, JsonKeyOrder order);

// Two-space indentation, one member or element per line, a space after each colon; empty
// arrays and objects stay "[]" and "{}". No line feed after the last bracket.
QByteArray indented(const JsonValue &value, JsonKeyOrder order);

// A JSON string literal, quotes included.
void appendString(QByteArray &utf8, QStringView text);

} // namespace JsonWriter

} // namespace korvis
