#pragma once

#include <span>

namespace korvis::ecma {

// Generated data (case_table.cpp, written by scripts/make-ecma-case-table.js).
std::span<const char16_t> canonicalPairs();
std::span<const char16_t> caseClasses();

} // namespace korvis::ecma
