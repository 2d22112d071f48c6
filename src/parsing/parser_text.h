#pragma once

#include <optional>

#include <QString>
#include <QStringView>

#include "text/interned_text.h"

namespace korvis {
class TextArena;
}

// The parser's pure text functions. Public so that they can be tested one by one; nothing
// outside the parser has a reason to call them.
namespace korvis::parser_text {

// An amount text cleaned of separators and of one trailing non-digit; none for none. When it
// needed no separator taken out it shares the buffer of `source`, if `text` lies within it;
// when it did, it is kept in `arena` where one is given, instead of a buffer of its own.
std::optional<QString> number(std::optional<QStringView> text, const QString &source = {},
                              TextArena *arena = nullptr);
// The amount a captured text stands for: toDouble(number(text)), without the string between.
std::optional<double> amount(std::optional<QStringView> text);
// "DEBIT", "CREDIT" or none, from the wording of a message (debit wins when both occur).
std::optional<InternedText> flow(std::optional<QStringView> text);
// A decimal floating-point text; none for anything else, and for values out of range.
std::optional<double> toDouble(std::optional<QStringView> text);
// Removes one run of tabs and Unicode space separators at each end; never line breaks.
QStringView trimSpaces(QStringView text);
// A payer named by the wording of a credit ("from Jane Roe on …"), trimmed, as a part of `text`;
// none if absent.
std::optional<QStringView> loosePayer(QStringView text);

} // namespace korvis::parser_text
