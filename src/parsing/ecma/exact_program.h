#pragma once

#include "parsing/ecma/code_unit_set.h"
#include "parsing/ecma/pattern_ast.h"
#include "parsing/ecma/regex.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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
    Unit,  // one code unit equal to `unit`
    Class, // one code unit of classes[argument]
    LineStart,
    LineEnd,
    WordBoundary,
    NotWordBoundary,
    Split,          // go on with the next instruction; on failure, at `target`
    Jump,           // go on at `target`
    GroupEnter,     // group `argument` starts here
    GroupExit,      // group `argument` ends here: its capture is set
    BackReference,  // the text group `argument` holds, or nothing when it is unset
    RepeatUnit,     // the one-unit instruction that follows, as loops[argument] says
    LoopInit,       // loops[argument] starts: no iteration yet
    LoopCheck,      // whether loops[argument] iterates again
    IterationStart, // an iteration of loops[argument] begins: its captures are reset
    IterationEnd,   // an iteration of loops[argument] ended: on to its check
    LookStart,      // look-around `argument` begins; after it, the match goes on at `target`
    LookEnd,        // the body of look-around `argument` matched
    Match,
};

struct Instruction
{
    Op op = Op::Match;
    bool backward = false; // units are read before the position (inside a look-behind)
    bool negative = false; // LookStart, LookEnd
    char16_t unit = 0;     // Unit
    int argument = 0;
    int target = 0;
};

struct Loop
{
    int minimum = 0;
    int maximum = unbounded;
    bool greedy = true;
    int check = 0;        // the LoopCheck instruction (general loops)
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
