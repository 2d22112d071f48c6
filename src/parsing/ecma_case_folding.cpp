/*
 * Case equivalence of UTF-16 units is looked up in two tables: canonicalize() maps one unit to its
 * canonical form, and caseClosure() widens a set with the full class of each unit it holds.
 */
#include "parsing/ecma_case_folding.h"

#include "parsing/ecma_case_table.h"

#include <algorithm>

namespace korvis::ecma {

char16_t canonicalize(char16_t unit)
{
    if (unit < 0x80)
        return (unit >= u'a' && unit <= u'z') ? char16_t(unit - 0x20) : unit;
    // A flat list of key, value, key, value that must be sorted by key. The search counts in
    // pairs: pair 3 has its key at index 6 and its value at 7.
    const auto pairs = canonicalPairs();
    std::size_t low = 0;
    std::size_t high = pairs.size() / 2;
    while (low < high) {
        const std::size_t middle = (low + high) / 2;
        const char16_t key = pairs[middle * 2];
        if (key == unit)
            return pairs[middle * 2 + 1];
        if (key < unit)
            low = middle + 1;
        else
            high = middle;
    }
    return unit;
}

CodeUnitSet caseClosure(const CodeUnitSet &set)
{
    CodeUnitSet result = set;
    const auto classes = caseClasses();
    std::size_t index = 0;
    while (index < classes.size()) {
        const std::size_t count = classes[index];
        const auto members = classes.subspan(index + 1, count);
        // Asks the original set, not `result`, so units added for one class cannot pull in
        // another.
        const bool touched = std::any_of(members.begin(), members.end(),
                                         [&set](char16_t member) {
                                             return set.contains(member);
                                         });
        if (touched) {
            for (char16_t member : members)
                result.add(member);
        }
        index += count + 1;
    }
    return result;
}

} // namespace korvis::ecma
