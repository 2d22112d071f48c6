/*
 * Runs a compiled pattern over a subject by explicit backtracking rather than recursion.
 * exactSearch lends a per-thread Scratch to a Matcher, whose search tries one start after another
 * through attempt, a loop that interprets the program's instructions. Instructions that leave
 * alternatives push a ChoicePoint, and writes to the state are recorded on a trail. When an
 * instruction fails, backtrack pops the latest choice point, unwinds the trail to its height and
 * goes on from there. Work is charged through step, and exceeding the limit ends the whole search
 * as gaveUp.
 */
#include "parsing/ecma/exact_matcher.h"

#include <algorithm>
#include <vector>

#include "parsing/ecma/case_folding.h"
#include "parsing/ecma/character_sets.h"

namespace korvis::ecma {

namespace {

// What a choice point does when the match backtracks into it.
enum class Retry : std::uint8_t {
    resume,         // go on at `pc` from `position`
    lookFailed,     // the body of a positive look-around failed: keep failing
    lookAbsent,     // the body of a negative look-around failed: it holds, go on after it
    giveBackUnit,   // a greedy repetition of one unit gives back its last unit
    takeAnotherUnit // a lazy repetition of one unit takes one more
};

// A place to return to. It holds no copy of the captures or counters: trailHeight says how far to
// unwind the trail, and that rebuilds them.
struct ChoicePoint
{
    Retry retry;
    int pc;
    qsizetype position;
    std::size_t trailHeight;
    qsizetype bound; // giveBackUnit: the nearest position to give back to;
                     // takeAnotherUnit: the units taken so far
};

// The old value of one state entry, so that backtracking can restore it.
struct TrailEntry
{
    int index;
    qsizetype value;
};

// The working memory of a search, kept per thread so that a search allocates nothing once the
// thread has seen a pattern of its size.
struct Scratch
{
    std::vector<ChoicePoint> choices;
    std::vector<TrailEntry> trail;
    // Group n has its start at 2n and its end at 2n + 1. Loop counters, iteration starts and group
    // entry positions live at indices the program hands out.
    std::vector<qsizetype> state;
    // One entry per look-around: the number of choice points pending when it was entered.
    std::vector<std::size_t> lookBarriers;

    // A pathological search can leave megabytes behind; give them back.
    void trim()
    {
        // Swapping with an empty vector frees the storage, which clear() would keep. The other two
        // vectors are sized by the program, not by how long a search runs, so they are left alone.
        constexpr std::size_t keptEntries = 64 * 1024;
        if (choices.capacity() > keptEntries)
            std::vector<ChoicePoint>().swap(choices);
        if (trail.capacity() > keptEntries)
            std::vector<TrailEntry>().swap(trail);
    }
};

// One Scratch per thread keeps concurrent searches apart without a lock. Two matchers on the same
// thread would share it, so one search must finish before the next begins there.
Scratch &threadScratch()
{
    thread_local Scratch scratch;
    return scratch;
}

bool isLineTerminator(char16_t unit)
{
    return unit == 0x0A || unit == 0x0D || unit == 0x2028 || unit == 0x2029;
}

// ASCII only, whatever the case option: é is not a word unit, so \b holds between it and a
// following "a".
bool isWordUnit(char16_t unit)
{
    return (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z')
           || (unit >= u'0' && unit <= u'9') || unit == u'_';
}

// Good for one search: m_steps adds up over all start positions and is not set back between them,
// so the limit covers the search as a whole.
class Matcher
{
public:
    Matcher(const ExactProgram &program, QStringView subject, std::uint64_t stepLimit,
            Scratch &scratch)
        : m_program(program)
        , m_units(subject.utf16())
        , m_length(subject.size())
        , m_stepLimit(stepLimit)
        , m_choices(scratch.choices)
        , m_trail(scratch.trail)
        , m_state(scratch.state)
        , m_lookBarriers(scratch.lookBarriers)
    {
        // Values from an earlier search on this thread may survive the resize. Attempt resets the
        // captures, and the other registers are written by groupEnter, loopInit or iterationStart
        // before they are read.
        m_state.resize(std::size_t(program.stateSize()));
        m_lookBarriers.resize(std::size_t(program.lookCount));
    }

    // Starts are tried left to right, so the first attempt to succeed gives the leftmost match.
    // The end of the subject is a start too, because a pattern may match empty there.
    ExactSearch search(qsizetype from)
    {
        // Looks at the whole subject, not only from `from` on, because a look-behind may find the
        // text before that point.
        if (!containsRequiredText())
            return {EcmaMatchStatus::noMatch, {}};
        for (qsizetype start = from; start <= m_length; ++start) {
            // firstUnits is present only if a match must consume a unit, which also rules out the
            // end of the subject. With the set {a} and the subject "xxa", starts 0 and 1 are
            // skipped without costing a step.
            if (m_program.firstUnits
                && (start == m_length || !m_program.firstUnits->contains(m_units[start])))
                continue;
            if (!step())
                return {EcmaMatchStatus::gaveUp, {}};
            switch (attempt(start)) {
            case Outcome::matched:
                return {EcmaMatchStatus::matched, captures()};
            case Outcome::gaveUp:
                return {EcmaMatchStatus::gaveUp, {}};
            case Outcome::failed:
                break;
            }
        }
        return {EcmaMatchStatus::noMatch, {}};
    }

    std::uint64_t steps() const { return m_steps; }

private:
    enum class Outcome { matched, failed, gaveUp };

    bool containsRequiredText() const
    {
        const std::u16string &text = m_program.requiredText;
        if (text.empty())
            return true;
        const qsizetype length = qsizetype(text.size());
        const QStringView subject(m_units, m_length);
        // Places worth comparing the rest at are found by searching for the text's first unit
        // in both cases, with the vectorised single-unit search; two candidates are kept so
        // that each search runs over the subject once.
        const char16_t first = text.front();
        if (m_program.ignoreCase && first >= 0x80) {
            for (qsizetype start = 0; start + length <= m_length; ++start) {
                if (sameUnit(m_units[start], first) && restMatches(start, text))
                    return true;
            }
            return false;
        }
        // The text is in canonical form, so an ASCII letter is upper case here and adding 0x20
        // gives the lower case: 'K' (0x4B) becomes 'k' (0x6B). No non-ASCII unit folds to an ASCII
        // one, so there are no further candidates.
        const char16_t other =
            m_program.ignoreCase && first >= u'A' && first <= u'Z' ? char16_t(first + 0x20) : first;
        qsizetype nextFirst = subject.indexOf(QChar(first));
        qsizetype nextOther = other == first ? -1 : subject.indexOf(QChar(other));
        while (nextFirst >= 0 || nextOther >= 0) {
            // Taking the nearer candidate makes the starts increase. That is why the check below
            // may stop at the first start without room for the text: later ones have even less.
            const bool takeFirst = nextOther < 0 || (nextFirst >= 0 && nextFirst < nextOther);
            const qsizetype start = takeFirst ? nextFirst : nextOther;
            if (start + length > m_length)
                return false;
            if (restMatches(start, text))
                return true;
            if (takeFirst)
                nextFirst = subject.indexOf(QChar(first), start + 1);
            else
                nextOther = subject.indexOf(QChar(other), start + 1);
        }
        return false;
    }

    bool restMatches(qsizetype start, const std::u16string &text) const
    {
        for (std::size_t index = 1; index < text.size(); ++index) {
            if (!sameUnit(m_units[start + qsizetype(index)], text[index]))
                return false;
        }
        return true;
    }

    // Whether a subject unit is a pattern unit given in canonical form when the case is ignored.
    bool sameUnit(char16_t unit, char16_t patternUnit) const
    {
        return unit == patternUnit || (m_program.ignoreCase && canonicalize(unit) == patternUnit);
    }

    // False means the limit is exceeded, and the caller must end with gaveUp. Reaching it exactly
    // is allowed: with a limit of 10, the tenth step passes and the eleventh does not.
    bool step(std::uint64_t count = 1)
    {
        m_steps += count;
        return m_steps <= m_stepLimit;
    }

    // Writes a state entry, remembering its old value while a choice point could come back
    // to it.
    bool set(int index, qsizetype value)
    {
        qsizetype &entry = m_state[std::size_t(index)];
        if (!m_choices.empty()) {
            m_trail.push_back({index, entry});
            if (!step())
                return false;
        }
        entry = value;
        return true;
    }

    bool push(Retry retry, int pc, qsizetype position, qsizetype bound = 0)
    {
        m_choices.push_back({retry, pc, position, m_trail.size(), bound});
        return step();
    }

    // The unit a one-unit instruction reads, or -1 at the edge of the subject.
    int unitAt(qsizetype position, bool backward) const
    {
        // Read backwards, position 3 means the unit at index 2, and position 0 has none. The int
        // result leaves room for -1 beside every possible unit.
        if (backward)
            return position > 0 ? m_units[position - 1] : -1;
        return position < m_length ? m_units[position] : -1;
    }

    bool unitMatches(const Instruction &instruction, int unit) const
    {
        if (unit < 0)
            return false;
        // No folding is needed here: the program's units and classes already include the case
        // variants.
        if (instruction.op == Op::unit)
            return char16_t(unit) == instruction.unit;
        return m_program.classes[std::size_t(instruction.argument)].contains(char16_t(unit));
    }

    bool atWordBoundary(qsizetype position) const
    {
        // Both edges of the subject count as non-word, so "ab" has its boundaries at 0 and 2.
        const bool before = position > 0 && isWordUnit(m_units[position - 1]);
        const bool after = position < m_length && isWordUnit(m_units[position]);
        return before != after;
    }

    bool sameUnits(qsizetype first, qsizetype second, qsizetype length) const
    {
        for (qsizetype index = 0; index < length; ++index) {
            // sameUnit wants its second argument in canonical form, so the captured unit is folded
            // before it is passed on.
            const char16_t left = m_units[first + index];
            if (!sameUnit(m_units[second + index],
                          m_program.ignoreCase ? canonicalize(left) : left))
                return false;
        }
        return true;
    }

    // Matches the text of `group` at the position, reading it before the position when
    // backward. An unset group matches empty.
    bool matchBackReference(int group, bool backward, qsizetype &position)
    {
        const qsizetype start = m_state[std::size_t(2 * group)];
        const qsizetype end = m_state[std::size_t(2 * group + 1)];
        if (start < 0)
            return true;
        const qsizetype length = end - start;
        // Charged before comparing, so that repeated references to a long capture run into the
        // limit. The false returned here looks like a mismatch; attempt tells the two apart by
        // testing m_steps.
        if (!step(std::uint64_t(length)))
            return false;
        // For a capture from 0 to 2 and position 5, forwards compares units 5 and 6 and moves to
        // 7, while backwards compares 3 and 4 and moves to 3.
        const qsizetype from = backward ? position - length : position;
        if (from < 0 || from + length > m_length || !sameUnits(start, from, length))
            return false;
        position = backward ? from : position + length;
        return true;
    }

    void resetState()
    {
        std::fill(m_state.begin(), m_state.begin() + m_program.captureSlots(), -1);
        m_choices.clear();
        m_trail.clear();
    }

    void undoTrail(std::size_t height)
    {
        // Newest first, so an entry written several times ends up with its oldest value.
        while (m_trail.size() > height) {
            const TrailEntry &entry = m_trail.back();
            m_state[std::size_t(entry.index)] = entry.value;
            m_trail.pop_back();
        }
    }

    // Interprets the program with the match pinned to `start`. A case may leave pc and position
    // anywhere when it sets failed, because backtrack either replaces both or ends the attempt.
    Outcome attempt(qsizetype start)
    {
        resetState();
        const Instruction *const code = m_program.code.data();
        int pc = 0;
        qsizetype position = start;
        while (true) {
            bool failed = false;
            const Instruction &instruction = code[pc];
            switch (instruction.op) {
            case Op::unit:
            case Op::characterClass:
                if (unitMatches(instruction, unitAt(position, instruction.backward))) {
                    position += instruction.backward ? -1 : 1;
                    ++pc;
                } else {
                    failed = true;
                }
                break;
            case Op::lineStart:
                failed = !(position == 0
                           || (m_program.multiline && isLineTerminator(m_units[position - 1])));
                ++pc;
                break;
            case Op::lineEnd:
                failed = !(position == m_length
                           || (m_program.multiline && isLineTerminator(m_units[position])));
                ++pc;
                break;
            case Op::wordBoundary:
            case Op::notWordBoundary:
                failed = atWordBoundary(position) != (instruction.op == Op::wordBoundary);
                ++pc;
                break;
            case Op::split:
                // Goes into the alternative that follows and leaves the later ones pending at the
                // target, which gives the written order.
                if (!push(Retry::resume, instruction.target, position))
                    return Outcome::gaveUp;
                ++pc;
                break;
            case Op::jump:
                pc = instruction.target;
                break;
            case Op::groupEnter:
                // The entry position has its own register and the capture changes only at
                // groupExit, so a back-reference inside the group still sees the earlier value.
                if (!set(m_program.groupStartRegister(instruction.argument), position))
                    return Outcome::gaveUp;
                ++pc;
                break;
            case Op::groupExit: {
                const int group = instruction.argument;
                const qsizetype entered = m_state[std::size_t(m_program.groupStartRegister(group))];
                // In a look-behind the group is entered at its right end and left at its left end;
                // swapping them keeps the start at or before the end.
                const qsizetype first = instruction.backward ? position : entered;
                const qsizetype last = instruction.backward ? entered : position;
                if (!set(2 * group, first) || !set(2 * group + 1, last))
                    return Outcome::gaveUp;
                ++pc;
                break;
            }
            case Op::backReference:
                if (!matchBackReference(instruction.argument, instruction.backward, position)) {
                    if (m_steps > m_stepLimit)
                        return Outcome::gaveUp;
                    failed = true;
                }
                ++pc;
                break;
            case Op::repeatUnit: {
                const Outcome outcome = repeatUnit(pc, position);
                if (outcome == Outcome::gaveUp)
                    return outcome;
                failed = outcome == Outcome::failed;
                // Also skips the unit instruction after repeatUnit, which is only its operand.
                pc += 2;
                break;
            }
            case Op::loopInit:
                if (!set(m_program.counterRegister(instruction.argument), 0))
                    return Outcome::gaveUp;
                ++pc;
                break;
            case Op::loopCheck: {
                const Loop &loop = m_program.loops[std::size_t(instruction.argument)];
                const qsizetype count =
                    m_state[std::size_t(m_program.counterRegister(instruction.argument))];
                if (!step())
                    return Outcome::gaveUp;
                // For a greedy {2,3}, the body is compulsory at counts 0 and 1 and no choice point
                // is pushed. At 2 the body is tried with the exit pending, and at 3 only the exit
                // is left.
                if (count < loop.minimum) {
                    pc = loop.body;
                } else if (loop.maximum != unbounded && count >= loop.maximum) {
                    pc = loop.exit;
                } else if (loop.greedy) {
                    if (!push(Retry::resume, loop.exit, position))
                        return Outcome::gaveUp;
                    pc = loop.body;
                } else {
                    if (!push(Retry::resume, loop.body, position))
                        return Outcome::gaveUp;
                    pc = loop.exit;
                }
                break;
            }
            case Op::iterationStart: {
                const Loop &loop = m_program.loops[std::size_t(instruction.argument)];
                if (!set(m_program.iterationStartRegister(instruction.argument), position))
                    return Outcome::gaveUp;
                // Every iteration starts with the loop's captures unset.
                for (int group = loop.firstCapture; group <= loop.lastCapture; ++group) {
                    // With (?:(a)|b)* on "ab", the second iteration clears group 1 and the match
                    // ends with it unset. The old values go on the trail, so abandoning an
                    // iteration brings them back.
                    if (!set(2 * group, -1) || !set(2 * group + 1, -1))
                        return Outcome::gaveUp;
                }
                ++pc;
                break;
            }
            case Op::iterationEnd: {
                const int loopIndex = instruction.argument;
                const Loop &loop = m_program.loops[std::size_t(loopIndex)];
                const int counter = m_program.counterRegister(loopIndex);
                // This iteration is not counted yet, so compulsory ones may match empty: (?:a?){2}
                // accepts two empty iterations on an empty subject. Without the test below,
                // (?:a?)* would repeat at one position until the steps ran out.
                const qsizetype count = m_state[std::size_t(counter)];
                // Past the minimum, an iteration that matched empty ends the loop in failure.
                if (count >= loop.minimum
                    && position
                           == m_state[std::size_t(m_program.iterationStartRegister(loopIndex))]) {
                    failed = true;
                    break;
                }
                if (!set(counter, count + 1))
                    return Outcome::gaveUp;
                pc = loop.check;
                break;
            }
            case Op::lookStart:
                // Taken before the push, so the barrier is also the index of the look-around's own
                // choice point, where lookEnd finds the position to return to.
                m_lookBarriers[std::size_t(instruction.argument)] = m_choices.size();
                if (!push(instruction.negative ? Retry::lookAbsent : Retry::lookFailed,
                          instruction.target, position))
                    return Outcome::gaveUp;
                ++pc;
                break;
            case Op::lookEnd: {
                // The body matched: its other ways of matching are never tried.
                const std::size_t barrier = m_lookBarriers[std::size_t(instruction.argument)];
                // Cutting back to the barrier removes the look-around's own choice point along
                // with those of its body. For a negative one this discards lookAbsent, so the
                // failure passes to whatever was pending before it. The trail is not cut: captures
                // from a positive body stay, and an older choice point can still undo them.
                const qsizetype entered = m_choices[barrier].position;
                m_choices.resize(barrier);
                if (instruction.negative) {
                    failed = true;
                } else {
                    position = entered;
                    ++pc;
                }
                break;
            }
            case Op::match:
                m_matchStart = start;
                m_matchEnd = position;
                return Outcome::matched;
            }
            if (!failed)
                continue;
            const Outcome retried = backtrack(pc, position);
            if (retried != Outcome::matched)
                return retried;
        }
    }

    // Greedy: takes as many units as it may and leaves a choice point to give them back one
    // at a time. Lazy: takes the minimum and leaves one to take more.
    Outcome repeatUnit(int pc, qsizetype &position)
    {
        const Instruction &repeat = m_program.code[std::size_t(pc)];
        const Instruction &unit = m_program.code[std::size_t(pc) + 1];
        const Loop &loop = m_program.loops[std::size_t(repeat.argument)];
        const int direction = repeat.backward ? -1 : 1;
        // No repetition can take more units than the subject has, so m_length serves as the count
        // when there is no maximum.
        const qsizetype wanted =
            loop.greedy ? (loop.maximum == unbounded ? m_length : qsizetype(loop.maximum))
                        : qsizetype(loop.minimum);
        qsizetype taken = 0;
        qsizetype at = position;
        while (taken < wanted && unitMatches(unit, unitAt(at, repeat.backward))) {
            at += direction;
            ++taken;
        }
        if (!step(std::uint64_t(taken)))
            return Outcome::gaveUp;
        if (taken < loop.minimum)
            return Outcome::failed;
        // Greedy a{2,5} on "aaaa" from 0 takes four units, so `at` is 4 and the bound is 2:
        // backtracking can go on from 3 and then from 2. If only the minimum was taken, there is
        // nothing to give back.
        if (loop.greedy && taken > loop.minimum) {
            if (!push(Retry::giveBackUnit, pc, at, position + direction * qsizetype(loop.minimum)))
                return Outcome::gaveUp;
        } else if (!loop.greedy && (loop.maximum == unbounded || taken < loop.maximum)) {
            if (!push(Retry::takeAnotherUnit, pc, at, taken))
                return Outcome::gaveUp;
        }
        position = at;
        return Outcome::matched;
    }

    // Unwinds to the latest choice point that offers another way; Matched means "go on".
    Outcome backtrack(int &pc, qsizetype &position)
    {
        while (!m_choices.empty()) {
            // Copied, because the element is popped at once and the cases below may push a changed
            // version of it.
            ChoicePoint choice = m_choices.back();
            m_choices.pop_back();
            undoTrail(choice.trailHeight);
            if (!step())
                return Outcome::gaveUp;
            switch (choice.retry) {
            case Retry::resume:
            case Retry::lookAbsent:
                pc = choice.pc;
                position = choice.position;
                return Outcome::matched;
            case Retry::lookFailed:
                // Leaves the switch but not the loop: the look-around has failed as a whole, so
                // the next older choice point is tried.
                break;
            case Retry::giveBackUnit: {
                const bool backward = m_program.code[std::size_t(choice.pc)].backward;
                // Giving back a unit moves right when the repetition runs backwards. The choice
                // point is pushed again only short of the bound, and its trail height still fits
                // because the trail has just been unwound to it.
                position = choice.position + (backward ? 1 : -1);
                if (position != choice.bound)
                    m_choices.push_back(
                        {choice.retry, choice.pc, position, choice.trailHeight, choice.bound});
                pc = choice.pc + 2;
                return Outcome::matched;
            }
            case Retry::takeAnotherUnit: {
                const Instruction &repeat = m_program.code[std::size_t(choice.pc)];
                const Instruction &unit = m_program.code[std::size_t(choice.pc) + 1];
                // No further unit fits, so this choice point stays popped and an older one is
                // tried.
                if (!unitMatches(unit, unitAt(choice.position, repeat.backward)))
                    break;
                const Loop &loop = m_program.loops[std::size_t(repeat.argument)];
                position = choice.position + (repeat.backward ? -1 : 1);
                const qsizetype taken = choice.bound + 1;
                // Lazy a{1,3}? begins with one unit. The first retry makes it 2 and keeps the
                // choice point, the second makes it 3 and does not.
                if (loop.maximum == unbounded || taken < loop.maximum)
                    m_choices.push_back(
                        {choice.retry, choice.pc, position, choice.trailHeight, taken});
                pc = choice.pc + 2;
                return Outcome::matched;
            }
            }
        }
        return Outcome::failed;
    }

    CaptureOffsets captures() const
    {
        CaptureOffsets offsets;
        offsets.resize(m_program.captureSlots());
        offsets[0] = m_matchStart;
        offsets[1] = m_matchEnd;
        // Group 0 was filled in from the attempt's own start and end. For the other groups the
        // start alone decides whether the group is set, and an unset one reports -1 twice.
        for (int slot = 2; slot < m_program.captureSlots(); slot += 2) {
            const bool set = m_state[std::size_t(slot)] >= 0;
            offsets[slot] = set ? m_state[std::size_t(slot)] : -1;
            offsets[slot + 1] = set ? m_state[std::size_t(slot) + 1] : -1;
        }
        return offsets;
    }

    // The program, the subject's units and the scratch vectors are all borrowed, so they must
    // outlive the matcher.
    const ExactProgram &m_program;
    const char16_t *m_units;
    qsizetype m_length;
    std::uint64_t m_stepLimit;
    std::uint64_t m_steps = 0;
    qsizetype m_matchStart = -1;
    qsizetype m_matchEnd = -1;
    std::vector<ChoicePoint> &m_choices;
    std::vector<TrailEntry> &m_trail;
    std::vector<qsizetype> &m_state;
    std::vector<std::size_t> &m_lookBarriers;
};

} // namespace

ExactSearch exactSearch(const ExactProgram &program, QStringView subject, qsizetype from,
                        std::uint64_t stepLimit)
{
    Scratch &scratch = threadScratch();
    Matcher matcher(program, subject, stepLimit, scratch);
    ExactSearch result = matcher.search(from);
    // The last charge can overshoot the limit, so the reported figure is capped.
    result.steps = std::min(matcher.steps(), stepLimit);
    scratch.trim();
    return result;
}

} // namespace korvis::ecma
