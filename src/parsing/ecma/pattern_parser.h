#pragma once

#include <QString>

#include "parsing/ecma/pattern_ast.h"

namespace korvis::ecma {

// Parses an ECMAScript pattern as JavaScript does without the u flag, with the web-compatibility
// forms browsers accept. Throws EcmaSyntaxError with a one-line reason.
ParsedPattern parsePattern(const QString &source);

} // namespace korvis::ecma
