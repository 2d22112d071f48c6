#pragma once

#include "parsing/ecma/code_unit_set.h"

namespace korvis::ecma {

// The sets JavaScript gives \d, \w, \s and line terminators without the u flag.
const CodeUnitSet &digitSet();
const CodeUnitSet &wordSet();
const CodeUnitSet &whiteSpaceSet();
const CodeUnitSet &lineTerminatorSet();

} // namespace korvis::ecma
