/*
 * Compiles a parsed pattern tree into the flat instruction list that the backtracking matcher
 * runs. One recursive walk emits the code, handing the reading direction down from node to node,
 * and fills in forward targets once the instructions they skip have been written. Two more walks
 * over the same tree derive shortcuts for the search: the units a match can begin with, and a text
 * the subject must contain. Both are conservative, so they may let a hopeless search through but
 * must not rule out a possible match.
 */
#include "parsing/ecma/exact_program.h"

#include "parsing/ecma/case_folding.h"
#include "parsing/ecma/character_sets.h"
#include "parsing/ecma/pattern_analysis.h"

namespace korvis::ecma {

// The bitmap is filled from `m_set`, because `set` has already been moved from. `contains` asks
// only the bitmap for units below 0x80, so the two must agree there.
UnitClass::UnitClass(CodeUnitSet set)
    : m_set(std::move(set))
{
    // Unit 0x41, for instance, lands in word 65 >> 6 = 1 at bit 65 & 63 = 1.
    for (unsigned unit = 0; unit < 0x80; ++unit) {
        if (m_set.contains(char16_t(unit)))
            m_ascii[unit >> 6] |= std::uint64_t(1) << (unit & 63);
    }
}

namespace {

// The units a node matches when it consumes one; empty for nodes that consume none or more.
struct FirstUnits
{
    CodeUnitSet units;
    // The node can succeed without consuming a unit, so whatever follows it may supply the first
    // unit.
    bool mayBeEmpty = false;
    bool anything = false; // a back-reference can begin with any unit
};

// Serves for one `run`, which moves the program out. It keeps references to the pattern and the
// options, so both must outlive it.
class ProgramWriter
{
public:
    ProgramWriter(const ParsedPattern &parsed, const EcmaRegexOptions &options)
        : m_parsed(parsed)
        , m_options(options)
    {
        m_program.captureCount = parsed.captureCount;
        m_program.multiline = options.multiline;
        m_program.ignoreCase = options.ignoreCase;
    }

    ExactProgram run()
    {
        write(*m_parsed.root, false);
        add({.op = Op::Match});
        const FirstUnits first = firstUnits(*m_parsed.root);
        // An empty match can start anywhere, even at the end of the subject where there is no unit
        // to test, so a start filter would lose matches.
        if (!first.mayBeEmpty && !first.anything)
            m_program.firstUnits.emplace(first.units);
        findRequiredText(*m_parsed.root);
        return std::move(m_program);
    }

private:
    // Returns the index of the new instruction. Callers patch targets through it, since a
    // reference would dangle when `code` grows.
    int add(Instruction instruction)
    {
        m_program.code.push_back(instruction);
        return int(m_program.code.size()) - 1;
    }

    // The index the next instruction will get, which makes it the target for a jump past
    // everything written so far.
    int here() const { return int(m_program.code.size()); }

    // The units a one-unit node matches, with the case folding and negation applied.
    CodeUnitSet unitsOf(const Node &node) const
    {
        CodeUnitSet units;
        switch (node.kind) {
        case NodeKind::Character:
            units.add(node.character);
            return m_options.ignoreCase ? caseClosure(units) : units;
        case NodeKind::Class:
            // The closure has to come before the negation. For [^a] with the case ignored, {a, A}
            // is complemented and both are excluded; the other way round, the closure of the
            // complement would bring `a` back through `A`.
            units = m_options.ignoreCase ? caseClosure(node.set) : node.set;
            return node.negated ? units.complemented() : units;
        case NodeKind::Dot:
            return m_options.dotAll ? CodeUnitSet::everything()
                                    : lineTerminatorSet().complemented();
        default:
            return units;
        }
    }

    // Nodes of these kinds compile to exactly one instruction, which is what RepeatUnit needs
    // after it.
    static bool consumesOneUnit(const Node &node)
    {
        return node.kind == NodeKind::Character || node.kind == NodeKind::Class
               || node.kind == NodeKind::Dot;
    }

    void writeUnit(const Node &node, bool backward)
    {
        CodeUnitSet units = unitsOf(node);
        // The choice depends on the final set, not on the node kind: [a] becomes a Unit, while the
        // character `a` with the case ignored has two units and becomes a Class.
        if (units.isSingle()) {
            add({.op = Op::Unit, .backward = backward, .unit = units.ranges().front().first});
            return;
        }
        m_program.classes.emplace_back(std::move(units));
        add({.op = Op::Class, .backward = backward, .argument = int(m_program.classes.size()) - 1});
    }

    void write(const Node &node, bool backward)
    {
        switch (node.kind) {
        case NodeKind::Empty:
            return;
        case NodeKind::Character:
        case NodeKind::Class:
        case NodeKind::Dot:
            writeUnit(node, backward);
            return;
        case NodeKind::Sequence:
            // Inside a look-behind the terms are matched right to left.
            if (backward) {
                // For (?<=ab) the code reads `b` first and then `a`, moving left from the current
                // position.
                for (auto child = node.children.rbegin(); child != node.children.rend(); ++child)
                    write(**child, backward);
            } else {
                for (const NodePointer &child : node.children)
                    write(*child, backward);
            }
            return;
        case NodeKind::Alternation:
            writeAlternation(node, backward);
            return;
        case NodeKind::Group:
            // Index 0 marks a group that captures nothing and needs no instructions. In backward
            // code GroupEnter is still written first, so it is reached at the right-hand end of
            // the group's text.
            if (node.groupIndex > 0)
                add({.op = Op::GroupEnter, .backward = backward, .argument = node.groupIndex});
            write(*node.children.front(), backward);
            if (node.groupIndex > 0)
                add({.op = Op::GroupExit, .backward = backward, .argument = node.groupIndex});
            return;
        case NodeKind::LookAround:
            writeLookAround(node);
            return;
        case NodeKind::Quantified:
            writeQuantified(node, backward);
            return;
        case NodeKind::BackReference:
            add({.op = Op::BackReference, .backward = backward, .argument = node.groupIndex});
            return;
        case NodeKind::LineStart:
            add({.op = Op::LineStart});
            return;
        case NodeKind::LineEnd:
            add({.op = Op::LineEnd});
            return;
        case NodeKind::WordBoundary:
            add({.op = Op::WordBoundary});
            return;
        case NodeKind::NotWordBoundary:
            add({.op = Op::NotWordBoundary});
            return;
        }
    }

    // Each alternative is tried in order, in either direction.
    void writeAlternation(const Node &node, bool backward)
    {
        // For a|b|c the code is 0 Split, 1 a, 2 Jump, 3 Split, 4 b, 5 Jump, 6 c. The splits point
        // to 3 and 6, and both jumps to 7.
        std::vector<int> jumpsToEnd;
        for (std::size_t index = 0; index < node.children.size(); ++index) {
            const bool last = index + 1 == node.children.size();
            const int split = last ? -1 : add({.op = Op::Split});
            write(*node.children[index], backward);
            if (!last) {
                jumpsToEnd.push_back(add({.op = Op::Jump}));
                // Set after the Jump has been added, so that a failed alternative resumes at the
                // next one rather than on the Jump that leaves the alternation.
                m_program.code[std::size_t(split)].target = here();
            }
        }
        for (int jump : jumpsToEnd)
            m_program.code[std::size_t(jump)].target = here();
    }

    void writeLookAround(const Node &node)
    {
        // The number is taken before the body is written, so nested look-arounds get higher ones.
        // LookStart and LookEnd are paired by it.
        const int look = m_program.lookCount++;
        const int start = add({.op = Op::LookStart, .negative = node.negative, .argument = look});
        // A look-ahead reads forwards and a look-behind backwards, whatever encloses them.
        write(*node.children.front(), node.lookBehind);
        add({.op = Op::LookEnd, .negative = node.negative, .argument = look});
        m_program.code[std::size_t(start)].target = here();
    }

    void writeQuantified(const Node &node, bool backward)
    {
        if (node.maximum == 0)
            return; // matches empty and leaves its captures as they are
        const Node &body = *node.children.front();
        Loop loop{.minimum = node.minimum, .maximum = node.maximum, .greedy = node.greedy};
        const int index = int(m_program.loops.size());
        // The entry is added before the body is written, so that nested loops get later indices
        // and this one stays fixed.
        m_program.loops.push_back(loop);

        // A one-unit body needs no captures reset and no iteration bookkeeping, so x{2,5} is just
        // RepeatUnit followed by Unit, with `body` at the Unit and `exit` right after it.
        if (consumesOneUnit(body)) {
            const int repeat = add({.op = Op::RepeatUnit, .backward = backward, .argument = index});
            writeUnit(body, backward);
            m_program.loops[std::size_t(index)].body = repeat + 1;
            m_program.loops[std::size_t(index)].exit = here();
            return;
        }

        const std::vector<int> captures = capturingGroups(body);
        // With (ab)* at index 0 this gives 0 LoopInit, 1 LoopCheck, 2 IterationStart, 3
        // GroupEnter, 4 a, 5 b, 6 GroupExit, 7 IterationEnd. `check` is then 1, `body` 2 and
        // `exit` 8.
        add({.op = Op::LoopInit, .argument = index});
        const int check = add({.op = Op::LoopCheck, .argument = index});
        const int iterationStart = add({.op = Op::IterationStart, .argument = index});
        write(body, backward);
        add({.op = Op::IterationEnd, .argument = index});
        // This reference may only be taken now: writing the body can add nested loops and
        // reallocate the vector.
        Loop &written = m_program.loops[std::size_t(index)];
        written.check = check;
        written.body = iterationStart;
        written.exit = here();
        // Only the two ends are kept, which relies on the list being ascending and without gaps.
        // With no groups the defaults 0 and -1 form an empty range.
        if (!captures.empty()) {
            written.firstCapture = captures.front();
            written.lastCapture = captures.back();
        }
    }

    // Keeps the longest run of literal characters that every match must take: those of a
    // sequence that the match cannot avoid (inside groups, positive look-arounds and repetitions
    // of at least one iteration).
    void findRequiredText(const Node &node)
    {
        switch (node.kind) {
        case NodeKind::Sequence: {
            std::u16string run;
            for (const NodePointer &child : node.children) {
                if (child->kind == NodeKind::Character) {
                    run.push_back(m_options.ignoreCase ? canonicalize(child->character)
                                                       : child->character);
                    continue;
                }
                // Anything but a plain character ends the run, even a group holding one. In
                // ab(cd)+e the candidates are "ab", "cd" and "e", and "ab" stays.
                keepRequired(run);
                run.clear();
                findRequiredText(*child);
            }
            keepRequired(run);
            return;
        }
        case NodeKind::Character:
            keepRequired(std::u16string(1, m_options.ignoreCase ? canonicalize(node.character)
                                                                : node.character));
            return;
        case NodeKind::Group:
            findRequiredText(*node.children.front());
            return;
        case NodeKind::LookAround:
            if (!node.negative)
                findRequiredText(*node.children.front());
            return;
        case NodeKind::Quantified:
            if (node.minimum >= 1)
                findRequiredText(*node.children.front());
            return;
        // An alternation ends up here because none of its branches is unavoidable.
        default:
            return;
        }
    }

    void keepRequired(const std::u16string &run)
    {
        // Strictly longer, so the first of equally long runs stays and an empty run changes
        // nothing.
        if (run.size() > m_program.requiredText.size())
            m_program.requiredText = run;
    }

    FirstUnits firstUnits(const Node &node) const
    {
        switch (node.kind) {
        case NodeKind::Character:
        case NodeKind::Class:
        case NodeKind::Dot:
            return {unitsOf(node), false, false};
        case NodeKind::Sequence: {
            // Starts as possibly empty and stops at the first child that must consume a unit. For
            // a*b the set is {a, b}, and the sequence cannot be empty.
            FirstUnits result{{}, true, false};
            for (const NodePointer &child : node.children) {
                const FirstUnits part = firstUnits(*child);
                result.units.addSet(part.units);
                result.anything = result.anything || part.anything;
                if (!part.mayBeEmpty) {
                    result.mayBeEmpty = false;
                    break;
                }
            }
            return result;
        }
        case NodeKind::Alternation: {
            // Starts as not empty, the reverse of a sequence, since one alternative that may be
            // empty is enough.
            FirstUnits result{{}, false, false};
            for (const NodePointer &child : node.children) {
                const FirstUnits part = firstUnits(*child);
                result.units.addSet(part.units);
                result.anything = result.anything || part.anything;
                result.mayBeEmpty = result.mayBeEmpty || part.mayBeEmpty;
            }
            return result;
        }
        case NodeKind::Group:
            return firstUnits(*node.children.front());
        case NodeKind::Quantified: {
            if (node.maximum == 0)
                return {{}, true, false};
            FirstUnits part = firstUnits(*node.children.front());
            part.mayBeEmpty = part.mayBeEmpty || node.minimum == 0;
            return part;
        }
        case NodeKind::BackReference:
            // The group may be unset or hold an empty text, so the reference may consume nothing
            // as well as begin with any unit.
            return {{}, true, true};
        case NodeKind::Empty:
        case NodeKind::LookAround:
        case NodeKind::LineStart:
        case NodeKind::LineEnd:
        case NodeKind::WordBoundary:
        case NodeKind::NotWordBoundary:
            return {{}, true, false};
        }
        // The most cautious answer, which turns the start filter off.
        return {{}, true, true};
    }

    const ParsedPattern &m_parsed;
    const EcmaRegexOptions &m_options;
    ExactProgram m_program;
};

} // namespace

ExactProgram compileExactProgram(const ParsedPattern &parsed, const EcmaRegexOptions &options)
{
    return ProgramWriter(parsed, options).run();
}

} // namespace korvis::ecma
