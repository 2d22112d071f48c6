/*
 * Works out facts about a parsed pattern by recursion over its tree: how long a match can be,
 * which groups it holds, which of them a match surely sets, and a copy that does not capture. The
 * functions share no state and leave their input unchanged. Group lists are passed on sorted and
 * without duplicates, which the set intersection for alternations relies on.
 */
#include "parsing/ecma/pattern_analysis.h"

#include <algorithm>
#include <iterator>

namespace korvis::ecma {

namespace {

constexpr long long lengthCap = 1LL << 40;

long long addLengths(long long first, long long second)
{
    // Unbounded is -1, so it must be caught before the sum: 3 plus unbounded would otherwise come
    // out as 2.
    if (first == unbounded || second == unbounded)
        return unbounded;
    return std::min(first + second, lengthCap);
}

long long multiplyLength(long long length, int count)
{
    // Zero is tested before unbounded because it wins: an empty body repeated without limit still
    // matches nothing, and so does an unbounded body repeated zero times.
    if (length == 0 || count == 0)
        return 0;
    if (length == unbounded || count == unbounded)
        return unbounded;
    return std::min(length * count, lengthCap);
}

void collectCaptures(const Node &node, std::vector<int> &groups)
{
    if (node.kind == NodeKind::group && node.groupIndex > 0)
        groups.push_back(node.groupIndex);
    for (const NodePointer &child : node.children)
        collectCaptures(*child, groups);
}

std::vector<int> sorted(std::vector<int> groups)
{
    std::sort(groups.begin(), groups.end());
    groups.erase(std::unique(groups.begin(), groups.end()), groups.end());
    return groups;
}

} // namespace

LengthRange lengthRange(const Node &node)
{
    switch (node.kind) {
    case NodeKind::character:
    case NodeKind::characterClass:
    case NodeKind::dot:
        return {1, 1};
    case NodeKind::sequence: {
        LengthRange total{0, 0};
        for (const NodePointer &child : node.children) {
            const LengthRange part = lengthRange(*child);
            total.minimum = addLengths(total.minimum, part.minimum);
            total.maximum = addLengths(total.maximum, part.maximum);
        }
        return total;
    }
    case NodeKind::alternation: {
        LengthRange total = lengthRange(*node.children.front());
        for (const NodePointer &child : node.children) {
            const LengthRange part = lengthRange(*child);
            total.minimum = std::min(total.minimum, part.minimum);
            // Once unbounded, the maximum stays so. A plain std::max would lose it, since max(3,
            // -1) is 3.
            if (total.maximum != unbounded)
                total.maximum =
                    part.maximum == unbounded ? unbounded : std::max(total.maximum, part.maximum);
        }
        return total;
    }
    case NodeKind::group:
        return lengthRange(*node.children.front());
    case NodeKind::quantified: {
        const LengthRange part = lengthRange(*node.children.front());
        // For (?:ab|c){2,3} the body is {1, 2}, which gives {2, 6}.
        return {multiplyLength(part.minimum, node.minimum),
                multiplyLength(part.maximum, node.maximum)};
    }
    case NodeKind::backReference:
        // A reference can always match empty, because its group may be unset or hold an empty
        // text; its upper limit is not derived from the group.
        return {0, node.forwardReference ? 0 : unbounded};
    case NodeKind::empty:
    case NodeKind::lookAround:
    case NodeKind::lineStart:
    case NodeKind::lineEnd:
    case NodeKind::wordBoundary:
    case NodeKind::notWordBoundary:
        return {0, 0};
    }
    // Each kind is handled above; a value outside the enum gets the widest range.
    return {0, unbounded};
}

bool containsCapture(const Node &node)
{
    if (node.kind == NodeKind::group && node.groupIndex > 0)
        return true;
    return std::any_of(node.children.begin(), node.children.end(),
                       [](const NodePointer &child) { return containsCapture(*child); });
}

long long heaviestRepetition(const Node &node)
{
    long long heaviest = 1;
    // Nested counts are not multiplied: (?:a{10}){20} gives 20. The floor of 1 covers a{0} and a*.
    if (node.kind == NodeKind::quantified)
        heaviest = std::max<long long>(node.maximum == unbounded ? node.minimum : node.maximum, 1);
    for (const NodePointer &child : node.children)
        heaviest = std::max(heaviest, heaviestRepetition(*child));
    return heaviest;
}

std::vector<int> capturingGroups(const Node &node)
{
    std::vector<int> groups;
    collectCaptures(node, groups);
    return sorted(std::move(groups));
}

std::vector<int> definitelySetGroups(const Node &node)
{
    switch (node.kind) {
    case NodeKind::group: {
        std::vector<int> groups = definitelySetGroups(*node.children.front());
        if (node.groupIndex > 0)
            groups.push_back(node.groupIndex);
        return sorted(std::move(groups));
    }
    case NodeKind::sequence: {
        std::vector<int> groups;
        // Every term of a sequence must match, so the sets are joined.
        for (const NodePointer &child : node.children) {
            const std::vector<int> part = definitelySetGroups(*child);
            groups.insert(groups.end(), part.begin(), part.end());
        }
        return sorted(std::move(groups));
    }
    case NodeKind::alternation: {
        std::vector<int> groups = definitelySetGroups(*node.children.front());
        for (const NodePointer &child : node.children) {
            const std::vector<int> part = definitelySetGroups(*child);
            std::vector<int> common;
            // Only groups set by each branch are certain: (a)|(b) intersects {1} with {2} and
            // leaves none.
            std::set_intersection(groups.begin(), groups.end(), part.begin(), part.end(),
                                  std::back_inserter(common));
            groups = std::move(common);
        }
        return groups;
    }
    case NodeKind::quantified:
        // With a minimum of 0 the body may be skipped, leaving its groups unset.
        if (node.minimum >= 1)
            return definitelySetGroups(*node.children.front());
        return {};
    case NodeKind::lookAround:
        // A negative look-around succeeds when its body fails, so it sets no group.
        if (!node.negative && !node.lookBehind)
            return definitelySetGroups(*node.children.front());
        return {};
    default:
        return {};
    }
}

NodePointer withoutCaptures(const NodePointer &node)
{
    // A subtree without captures is shared with the original, not copied, so nodes must not be
    // modified through the result.
    if (!containsCapture(*node))
        return node;
    auto copy = std::make_shared<Node>(*node);
    // Only groups lose their number. Back-references keep theirs, although groupIndex is the same
    // field.
    if (copy->kind == NodeKind::group)
        copy->groupIndex = 0;
    for (NodePointer &child : copy->children)
        child = withoutCaptures(child);
    return copy;
}

} // namespace korvis::ecma
