#pragma once

#include <memory>
#include <vector>

#include <QString>

#include "parsing/ecma/code_unit_set.h"

namespace korvis::ecma {

enum class NodeKind {
    empty,
    character,
    characterClass,
    dot,
    sequence,
    alternation,
    group,
    lookAround,
    quantified,
    backReference,
    lineStart,
    lineEnd,
    wordBoundary,
    notWordBoundary,
};

inline constexpr int unbounded = -1;

struct Node;
using NodePointer = std::shared_ptr<Node>;

// One element of a parsed ECMAScript pattern. Built by the parser, read-only afterwards.
struct Node
{
    NodeKind kind = NodeKind::empty;
    std::vector<NodePointer> children; // sequence, alternation; one child for group,
                                       // lookAround and quantified
    char16_t character = 0;            // character
    CodeUnitSet set;                   // characterClass, before negation
    bool negated = false;              // characterClass
    int groupIndex = 0;                // group: capture number, 0 when not capturing;
                                       // backReference: the group referred to
    bool lookBehind = false;           // lookAround
    bool negative = false;             // lookAround
    int minimum = 1;                   // quantified
    int maximum = 1;                   // quantified, or `unbounded`
    bool greedy = true;                // quantified
    bool forwardReference = false;     // backReference: the group closes after it in the source,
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
