#pragma once

#include "parsing/ecma/code_unit_set.h"

namespace korvis::ecma {

// JavaScript's Canonicalize for case-insensitive matching without the u flag: the single-unit
// upper case of a unit, never turning a non-ASCII unit into an ASCII one.
char16_t canonicalize(char16_t unit);

// Every unit whose canonical form is the canonical form of some member of the set.
CodeUnitSet caseClosure(const CodeUnitSet &set);

} // namespace korvis::ecma
