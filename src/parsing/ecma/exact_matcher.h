#pragma once

#include <cstdint>

#include <QStringView>

#include "parsing/ecma/exact_program.h"
#include "parsing/ecma/regex.h"

namespace korvis::ecma {

struct ExactSearch
{
    EcmaMatchStatus status = EcmaMatchStatus::noMatch;
    CaptureOffsets offsets;  // when matched: start and end of each group from group 0
    std::uint64_t steps = 0; // the work it did
};

// The leftmost match at or after `from`, found by backtracking exactly as the ECMAScript
// pattern semantics orders the choices. The work is counted in steps (each choice point, loop
// iteration, unit a repetition or back-reference reads, and capture written); past `stepLimit`
// the search gives up. Safe to call from several threads at once.
ExactSearch exactSearch(const ExactProgram &program, QStringView subject, qsizetype from,
                        std::uint64_t stepLimit);

} // namespace korvis::ecma
