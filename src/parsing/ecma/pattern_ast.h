#pragma once

#include "parsing/ecma/code_unit_set.h"

#include <QString>

#include <memory>
#include <vector>

namespace korvis::ecma {

enum class NodeKind {
    Empty,
    Character,
    Class,
    Dot,
    Sequence,
    Alternation,
    Group,
    LookAround,
    Quantified,
    BackReference,
    LineStart,
    LineEnd,
    WordBoundary,
    NotWordBoundary,
};

inline constexpr int unbounded = -1;

struct Node;
using NodePointer = std::shared_ptr<Node>;

// One element of a parsed ECMAScript pattern. Built by the parser, read-only afterwards.
struct Node
{
    NodeKind kind = NodeKind::Empty;
    std::vector<NodePointer> children; // Sequence, Alternation; one child for Group,
                                       // LookAround and Quantified
    char16_t character = 0;            // Character
    CodeUnitSet set;                   // Class, before negation
    bool negated = false;              // Class
    int groupIndex = 0;                // Group: capture number, 0 when not capturing;
                                       // BackReference: the group referred to
    bool lookBehind = false;           // LookAround
    bool negative = false;             // LookAround
    int minimum = 1;                   // Quantified
    int maximum = 1;                   // Quantified, or `unbounded`
    bool greedy = true;                // Quantified
    bool forwardReference = false;     // BackReference: the group closes after it in the source,
                                       // so it is always unset when the reference is reached

    static NodePointer make(NodeKind kind)
    {
        auto node = std::make_shared<Node>();
        node->kind = kind;
        return node;
    }
};

struct ParsedPattern
{
    NodePointer root;
    int captureCount = 0;
    std::vector<QString> groupNames; // by group number, empty for unnamed groups; [0] unused
};

} // namespace korvis::ecma
