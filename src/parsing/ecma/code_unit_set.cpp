/*
 * Keeps a set of code units as inclusive ranges that are sorted, disjoint and never touching, so
 * that a lookup is a binary search and a given set has one form. addRange() restores this form
 * after an addition, and addSet() and everything() go through it; complemented() writes the gaps
 * directly, already in order. isEverything() and isSingle() rely on the form when they look at one
 * range.
 */
#include "parsing/ecma/code_unit_set.h"

#include <algorithm>

namespace korvis::ecma {

CodeUnitSet CodeUnitSet::everything()
{
    CodeUnitSet set;
    set.addRange(0, 0xFFFF);
    return set;
}

void CodeUnitSet::addRange(char16_t first, char16_t last)
{
    if (first > last)
        return;
    // The first range that ends at or after first - 1 is the first that may merge.
    auto begin =
        std::lower_bound(m_ranges.begin(), m_ranges.end(), first,
                         [](const Range &range, char16_t value) { return range.last + 1 < value; });
    auto end = begin;
    char16_t mergedFirst = first;
    char16_t mergedLast = last;
    // Ranges that overlap or just touch are swallowed: adding 5-7 to {1-4, 8-9} erases both and
    // inserts 1-9. The sum is an int, so a last of 0xFFFF does not wrap to 0.
    while (end != m_ranges.end() && end->first <= last + 1) {
        mergedFirst = std::min(mergedFirst, end->first);
        mergedLast = std::max(mergedLast, end->last);
        ++end;
    }
    const auto position = m_ranges.erase(begin, end);
    m_ranges.insert(position, Range{mergedFirst, mergedLast});
}

void CodeUnitSet::addSet(const CodeUnitSet &other)
{
    for (const Range &range : other.m_ranges)
        addRange(range.first, range.last);
}

bool CodeUnitSet::contains(char16_t unit) const
{
    auto found =
        std::lower_bound(m_ranges.begin(), m_ranges.end(), unit,
                         [](const Range &range, char16_t value) { return range.last < value; });
    return found != m_ranges.end() && found->first <= unit;
}

bool CodeUnitSet::isEverything() const
{
    return m_ranges.size() == 1 && m_ranges.front().first == 0 && m_ranges.front().last == 0xFFFF;
}

bool CodeUnitSet::isSingle() const
{
    return m_ranges.size() == 1 && m_ranges.front().first == m_ranges.front().last;
}

bool CodeUnitSet::isAscii() const
{
    return m_ranges.empty() || m_ranges.back().last < 0x80;
}

CodeUnitSet CodeUnitSet::complemented() const
{
    CodeUnitSet result;
    // Wider than a unit, so that it can reach 0x10000 after a range ending at 0xFFFF; the test
    // after the loop then adds no tail.
    unsigned next = 0;
    for (const Range &range : m_ranges) {
        if (range.first > next)
            result.m_ranges.push_back(Range{char16_t(next), char16_t(range.first - 1)});
        next = unsigned(range.last) + 1;
    }
    if (next <= 0xFFFF)
        result.m_ranges.push_back(Range{char16_t(next), char16_t(0xFFFF)});
    return result;
}

} // namespace korvis::ecma
