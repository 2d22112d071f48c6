#include "parsing/ecma/case_folding.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "parsing/ecma/case_table.h"

namespace korvis::ecma {

char16_t canonicalize(char16_t unit)
{
    if (unit < 0x80)
        return (unit >= u'a' && unit <= u'z') ? char16_t(unit - 0x20) : unit;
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

namespace {

// Every member of every case class, sorted by unit, with where its class starts in
// caseClasses(): a closure then costs a lookup per member of the set, not a pass over all
// classes (which a rule's every literal letter would otherwise pay).
struct ClassMember
{
    char16_t unit;
    std::uint32_t classStart; // the index of the class's count in caseClasses()
};

const std::vector<ClassMember> &classMembers()
{
    static const std::vector<ClassMember> members = [] {
        std::vector<ClassMember> found;
        const auto classes = caseClasses();
        for (std::size_t index = 0; index < classes.size(); index += classes[index] + 1) {
            for (const char16_t member : classes.subspan(index + 1, classes[index]))
                found.push_back({member, std::uint32_t(index)});
        }
        std::sort(found.begin(), found.end(),
                  [](const ClassMember &left, const ClassMember &right) {
                      return left.unit < right.unit;
                  });
        return found;
    }();
    return members;
}

} // namespace

CodeUnitSet caseClosure(const CodeUnitSet &set)
{
    CodeUnitSet result = set;
    const auto classes = caseClasses();
    const std::vector<ClassMember> &members = classMembers();
    std::vector<bool> added(classes.size()); // by class start
    for (const CodeUnitSet::Range &range : set.ranges()) {
        auto member = std::lower_bound(
            members.begin(), members.end(), range.first,
            [](const ClassMember &entry, char16_t unit) { return entry.unit < unit; });
        for (; member != members.end() && member->unit <= range.last; ++member) {
            if (added[member->classStart])
                continue;
            added[member->classStart] = true;
            for (const char16_t unit :
                 classes.subspan(member->classStart + 1, classes[member->classStart]))
                result.add(unit);
        }
    }
    return result;
}

} // namespace korvis::ecma
