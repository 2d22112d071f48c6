#pragma once

#include <QString>

#include "parsing/ecma/pattern_ast.h"

namespace korvis::ecma {

// Why a pattern must run on the backtracking matcher rather than on PCRE2: a construct that
// PCRE2 refuses or would read differently from JavaScript. Empty when PCRE2 expresses the
// pattern exactly. The reason is one line for a rule author.
QString exactMatcherReason(const ParsedPattern &parsed);

} // namespace korvis::ecma
