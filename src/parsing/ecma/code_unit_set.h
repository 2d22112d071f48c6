#pragma once

#include <vector>

namespace korvis::ecma {

// A set of UTF-16 code units, kept as sorted, disjoint and non-adjacent ranges.
class CodeUnitSet
{
public:
    struct Range
    {
        char16_t first;
        char16_t last;
    };

    static CodeUnitSet everything();

    void add(char16_t unit) { addRange(unit, unit); }
    void addRange(char16_t first, char16_t last);
    void addSet(const CodeUnitSet &other);

    bool contains(char16_t unit) const;
    bool isEmpty() const { return m_ranges.empty(); }
    bool isEverything() const;
    bool isSingle() const;
    bool isAscii() const;
    CodeUnitSet complemented() const;
    const std::vector<Range> &ranges() const { return m_ranges; }

private:
    std::vector<Range> m_ranges;
};

} // namespace korvis::ecma
