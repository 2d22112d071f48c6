#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace korvis::ecma {

// What the PCRE2 callouts of a translated pattern do. The numbers are the callout numbers
// written into the pattern.
enum class CalloutKind : std::uint8_t {
    recordCapture = 1,        // a tracked group just closed: remember it for its iteration
    rejectEmptyIteration = 2, // an optional iteration ends where it began: fail it
    backReferenceStep = 3,    // one more unit of a back-reference consumed: compare it
    backReferenceEnd = 4,     // a back-reference ends: it must be as long as its group
};

// A group counts only when the engine group `group` is (or is not) valid.
struct Condition
{
    int group = 0;
    bool expectValid = true;
};

// One engine group that may hold an ECMAScript group's value. A group repeated into several
// copies has one instance per copy; the conditions say which copy ran last.
struct GroupInstance
{
    int group = 0;
    std::vector<Condition> conditions;
};

struct CalloutSite
{
    std::size_t patternPosition = 0; // offset just after the callout in the engine pattern
    CalloutKind kind = CalloutKind::recordCapture;
    int group = 0;   // the engine group the callout is about (tracked group, start marker)
    int jsGroup = 0; // back-references: the ECMAScript group referred to
};

// How to read ECMAScript captures back from the engine's groups.
//
// JavaScript resets the captures of a quantified group at the start of every iteration; the
// engine keeps the last value a group had. A repetition whose iterations may leave some inner
// group unset is "tracked": each iteration starts by setting an empty marker group, and every
// group inside reports through a callout when it closes, keyed by its value and the markers of
// the scopes around it (tracked repetitions, and look-aheads inside them). A group is valid when
// such a record exists for its current value and the current markers, and the marker of its
// repetition is itself valid one level up.
struct MatchPlan
{
    struct Scope
    {
        int marker = 0;    // engine group holding the position the scope was entered at
        int parent = -1;   // the scope around it
        bool loop = false; // a tracked repetition (else a look-ahead inside one)
    };

    int captureCount = 0;     // ECMAScript groups, not counting group 0
    int engineGroupCount = 0; // engine groups, including hidden markers
    bool ignoreCase = false;
    bool direct = true; // engine group n is ECMAScript group n, nothing to resolve
    std::vector<std::vector<GroupInstance>> instances; // by ECMAScript group, [0] unused
    std::vector<int> groupScope; // by engine group: its innermost scope, or -1
    std::vector<Scope> scopes;
    std::vector<CalloutSite> callouts; // sorted by pattern position

    const CalloutSite *findCallout(std::size_t patternPosition) const;
};

} // namespace korvis::ecma
