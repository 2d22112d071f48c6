#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "parsing/ecma/code_unit_set.h"
#include "parsing/ecma/pattern_ast.h"
#include "parsing/ecma/regex.h"

namespace korvis::ecma {

// The code units one class matches, with the ASCII half as a bitmap: almost every unit a rule
// meets is ASCII.
class UnitClass
{
public:
    explicit UnitClass(CodeUnitSet set);

    bool contains(char16_t unit) const
    {
        if (unit < 0x80)
            return (m_ascii[unit >> 6] >> (unit & 63)) & 1;
        return m_set.contains(unit);
    }

private:
    std::array<std::uint64_t, 2> m_ascii{};
    CodeUnitSet m_set;
};

enum class Op : std::uint8_t {
    unit,           // one code unit equal to `unit`
    characterClass, // one code unit of classes[argument]
    lineStart,
    lineEnd,
    wordBoundary,
    notWordBoundary,
    split,          // go on with the next instruction; on failure, at `target`
    jump,           // go on at `target`
    groupEnter,     // group `argument` starts here
    groupExit,      // group `argument` ends here: its capture is set
    backReference,  // the text group `argument` holds, or nothing when it is unset
    repeatUnit,     // the one-unit instruction that follows, as loops[argument] says
    loopInit,       // loops[argument] starts: no iteration yet
    loopCheck,      // whether loops[argument] iterates again
    iterationStart, // an iteration of loops[argument] begins: its captures are reset
    iterationEnd,   // an iteration of loops[argument] ended: on to its check
    lookStart,      // look-around `argument` begins; after it, the match goes on at `target`
    lookEnd,        // the body of look-around `argument` matched
    match,
};

struct Instruction
{
    Op op = Op::match;
    bool backward = false; // units are read before the position (inside a look-behind)
    bool negative = false; // lookStart, lookEnd
    char16_t unit = 0;     // Op::unit
    int argument = 0;
    int target = 0;
};

struct Loop
{
    int minimum = 0;
    int maximum = unbounded;
    bool greedy = true;
    int check = 0;        // the loopCheck instruction (general loops)
    int body = 0;         // the first instruction of an iteration
    int exit = 0;         // the first instruction after the loop
    int firstCapture = 0; // the groups an iteration resets, first to last; 0 when none
    int lastCapture = -1;
};

// A pattern compiled for the backtracking matcher: instructions over the pattern's own tree, in
// the order the ECMAScript pattern semantics evaluates it (a look-behind's terms right to left).
struct ExactProgram
{
    std::vector<Instruction> code;
    std::vector<UnitClass> classes;
    std::vector<Loop> loops;
    int captureCount = 0;
    int lookCount = 0;
    bool multiline = false;
    bool ignoreCase = false;
    // The units a match can begin with; none when a match may be empty or begin with anything.
    std::optional<UnitClass> firstUnits;
    // A text that every match needs somewhere in the subject (it may lie before the match, in a
    // look-behind), each unit in canonical form when the case is ignored; empty when there is
    // none. A subject without it is ruled out in one pass.
    std::u16string requiredText;

    // Where each kind of register lives in the matcher's state, after the capture slots.
    int captureSlots() const { return 2 * (captureCount + 1); }
    int counterRegister(int loop) const { return captureSlots() + 2 * loop; }
    int iterationStartRegister(int loop) const { return counterRegister(loop) + 1; }
    int groupStartRegister(int group) const
    {
        return captureSlots() + 2 * int(loops.size()) + group;
    }
    int stateSize() const { return groupStartRegister(captureCount + 1); }
};

ExactProgram compileExactProgram(const ParsedPattern &parsed, const EcmaRegexOptions &options);

} // namespace korvis::ecma
