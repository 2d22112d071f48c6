#pragma once

#include <string>
#include <variant>

#include "parsing/ecma/engine_refusal.h"
#include "parsing/ecma/match_plan.h"
#include "parsing/ecma/pattern_ast.h"
#include "parsing/ecma/regex.h"

namespace korvis::ecma {

// Compile options for the engine pattern a translation produces.
struct EngineFlags
{
    bool caseless = false; // the engine folds ASCII letters; everything else is spelled out
};

struct Translation
{
    std::u16string pattern;
    EngineFlags flags;
    MatchPlan plan;
};

// Writes a PCRE2 pattern (16-bit code units, no UTF, dot-all) that matches what the ECMAScript
// pattern matches, and the plan that reads the captures back; the refusal, for constructs the
// engine cannot express.
std::variant<Translation, EngineRefusal> translatePattern(const ParsedPattern &parsed,
                                                          const EcmaRegexOptions &options);

} // namespace korvis::ecma
