#pragma once

#include <vector>

#include "parsing/ecma/pattern_ast.h"

namespace korvis::ecma {

// How many code units a node can match; maximum is `unbounded` when there is no limit.
struct LengthRange
{
    long long minimum = 0;
    long long maximum = 0;
};

LengthRange lengthRange(const Node &node);

bool containsCapture(const Node &node);

// The largest count any repetition in the node spells out (its maximum, or its minimum when it
// has none), at least 1: how many units one step of an engine may read, since PCRE2 counts a
// repeated unit such as a{1000} as one step however far it reads.
long long heaviestRepetition(const Node &node);

// The capturing groups every successful match of the node sets.
std::vector<int> definitelySetGroups(const Node &node);

// The capturing groups anywhere inside the node.
std::vector<int> capturingGroups(const Node &node);

// A copy of the node whose capturing groups do not capture.
NodePointer withoutCaptures(const NodePointer &node);

} // namespace korvis::ecma
