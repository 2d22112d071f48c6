/*
 * Turns a parsed pattern into the instructions the exact matcher runs, plus two shortcuts that let
 * a search rule out starts or a whole subject early. ProgramWriter first walks the tree to write
 * code, passing down whether it is inside a look-behind. It then walks it again for the units a
 * match can begin with, and once more for a run of text a match must contain. Forward targets are
 * filled in by index once the code they point past is written. Case folding and negation are
 * settled here, so unit instructions carry their final sets.
 */
#include "parsing/ecma/exact_program.h"

#include "parsing/ecma/case_folding.h"
#include "parsing/ecma/character_sets.h"
#include "parsing/ecma/pattern_analysis.h"

namespace korvis::ecma {

// Records the members below 0x80 as bits in 64-bit words: 'A' is 65, so it becomes bit 1 of word
// 1. The loop reads m_set because the parameter has been moved from.
UnitClass::UnitClass(CodeUnitSet set)
    : m_set(std::move(set))
{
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
    // When true, whatever follows the node can supply the first unit as well.
    bool mayBeEmpty = false;
    bool anything = false; // a back-reference can begin with any unit
};

// Good for one run, which moves the program out. The pattern and the options are held by reference
// and must outlive the writer.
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
        add({.op = Op::match});
        const FirstUnits first = firstUnits(*m_parsed.root);
        // The set can filter starts only if a match must consume a unit and its possible
        // beginnings are known. a* may match empty and \1a may begin with anything, so neither
        // gets one.
        if (!first.mayBeEmpty && !first.anything)
            m_program.firstUnits.emplace(first.units);
        findRequiredText(*m_parsed.root);
        return std::move(m_program);
    }

private:
    // Returns an index and not a reference, because later additions can move the vector's
    // contents.
    int add(Instruction instruction)
    {
        m_program.code.push_back(instruction);
        return int(m_program.code.size()) - 1;
    }

    // The index the next instruction will get. It is a valid target even after the pattern's last
    // node, since run still adds match.
    int here() const { return int(m_program.code.size()); }

    // The units a one-unit node matches, with the case folding and negation applied.
    CodeUnitSet unitsOf(const Node &node) const
    {
        CodeUnitSet units;
        switch (node.kind) {
        case NodeKind::character:
            units.add(node.character);
            return m_options.ignoreCase ? caseClosure(units) : units;
        case NodeKind::characterClass:
            // The closure must come before the complement. For [^a] with the case ignored, {a}
            // grows to {A, a} and both are excluded; complementing first would leave A in, and
            // closing over it would bring a back.
            units = m_options.ignoreCase ? caseClosure(node.set) : node.set;
            return node.negated ? units.complemented() : units;
        case NodeKind::dot:
            return m_options.dotAll ? CodeUnitSet::everything()
                                    : lineTerminatorSet().complemented();
        default:
            return units;
        }
    }

    static bool consumesOneUnit(const Node &node)
    {
        return node.kind == NodeKind::character || node.kind == NodeKind::characterClass
               || node.kind == NodeKind::dot;
    }

    void writeUnit(const Node &node, bool backward)
    {
        CodeUnitSet units = unitsOf(node);
        // Both x and [x] become a plain comparison. With the case ignored, a letter such as k
        // stands for more than one unit and needs a class.
        if (units.isSingle()) {
            add({.op = Op::unit, .backward = backward, .unit = units.ranges().front().first});
            return;
        }
        m_program.classes.emplace_back(std::move(units));
        add({.op = Op::characterClass,
             .backward = backward,
             .argument = int(m_program.classes.size()) - 1});
    }

    void write(const Node &node, bool backward)
    {
        switch (node.kind) {
        case NodeKind::empty:
            return;
        case NodeKind::character:
        case NodeKind::characterClass:
        case NodeKind::dot:
            writeUnit(node, backward);
            return;
        case NodeKind::sequence:
            // Inside a look-behind the terms are matched right to left.
            if (backward) {
                for (auto child = node.children.rbegin(); child != node.children.rend(); ++child)
                    write(**child, backward);
            } else {
                for (const NodePointer &child : node.children)
                    write(*child, backward);
            }
            return;
        case NodeKind::alternation:
            writeAlternation(node, backward);
            return;
        case NodeKind::group:
            // A group with index 0 captures nothing and adds no instructions of its own.
            if (node.groupIndex > 0)
                add({.op = Op::groupEnter, .backward = backward, .argument = node.groupIndex});
            write(*node.children.front(), backward);
            if (node.groupIndex > 0)
                add({.op = Op::groupExit, .backward = backward, .argument = node.groupIndex});
            return;
        case NodeKind::lookAround:
            writeLookAround(node);
            return;
        case NodeKind::quantified:
            writeQuantified(node, backward);
            return;
        case NodeKind::backReference:
            add({.op = Op::backReference, .backward = backward, .argument = node.groupIndex});
            return;
        case NodeKind::lineStart:
            add({.op = Op::lineStart});
            return;
        case NodeKind::lineEnd:
            add({.op = Op::lineEnd});
            return;
        case NodeKind::wordBoundary:
            add({.op = Op::wordBoundary});
            return;
        case NodeKind::notWordBoundary:
            add({.op = Op::notWordBoundary});
            return;
        }
    }

    // Each alternative is tried in order, in either direction.
    void writeAlternation(const Node &node, bool backward)
    {
        // a|b|c is laid out as split, a, jump, split, b, jump, c. Each split points just past the
        // jump that closes its alternative, and the jumps get their target once the last
        // alternative is written.
        std::vector<int> jumpsToEnd;
        for (std::size_t index = 0; index < node.children.size(); ++index) {
            const bool last = index + 1 == node.children.size();
            const int split = last ? -1 : add({.op = Op::split});
            write(*node.children[index], backward);
            if (!last) {
                jumpsToEnd.push_back(add({.op = Op::jump}));
                m_program.code[std::size_t(split)].target = here();
            }
        }
        for (int jump : jumpsToEnd)
            m_program.code[std::size_t(jump)].target = here();
    }

    void writeLookAround(const Node &node)
    {
        // Each look-around has its own number, which picks its slot among the matcher's barriers.
        const int look = m_program.lookCount++;
        const int start = add({.op = Op::lookStart, .negative = node.negative, .argument = look});
        // A look-ahead reads forwards and a look-behind backwards, whatever encloses them.
        write(*node.children.front(), node.lookBehind);
        add({.op = Op::lookEnd, .negative = node.negative, .argument = look});
        // A negative look-around goes on here once its body has failed; a positive one gets here
        // by stepping past lookEnd.
        m_program.code[std::size_t(start)].target = here();
    }

    void writeQuantified(const Node &node, bool backward)
    {
        if (node.maximum == 0)
            return; // matches empty and leaves its captures as they are
        const Node &body = *node.children.front();
        Loop loop{.minimum = node.minimum, .maximum = node.maximum, .greedy = node.greedy};
        // Kept as an index because writing the body may add nested loops and move the vector. For
        // the same reason the reference further down is taken only after the body is written.
        const int index = int(m_program.loops.size());
        m_program.loops.push_back(loop);

        if (consumesOneUnit(body)) {
            // A one-unit body needs no counter, iteration start or capture reset. The unit
            // instruction must directly follow repeatUnit, as the matcher reads it at pc + 1 and
            // goes on at pc + 2.
            const int repeat = add({.op = Op::repeatUnit, .backward = backward, .argument = index});
            writeUnit(body, backward);
            m_program.loops[std::size_t(index)].body = repeat + 1;
            m_program.loops[std::size_t(index)].exit = here();
            return;
        }

        const std::vector<int> captures = capturingGroups(body);
        // The layout is loopInit, loopCheck, iterationStart, body, iterationEnd. iterationEnd
        // returns to the check and not to loopInit, so the count survives, while a nested loop
        // starts from zero each time the outer body reaches it.
        add({.op = Op::loopInit, .argument = index});
        const int check = add({.op = Op::loopCheck, .argument = index});
        const int iterationStart = add({.op = Op::iterationStart, .argument = index});
        write(body, backward);
        add({.op = Op::iterationEnd, .argument = index});
        Loop &written = m_program.loops[std::size_t(index)];
        written.check = check;
        written.body = iterationStart;
        written.exit = here();
        if (!captures.empty()) {
            // Groups are numbered by their opening parentheses, so those in the body form an
            // unbroken range and its two ends are enough to reset them.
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
        case NodeKind::sequence: {
            std::u16string run;
            for (const NodePointer &child : node.children) {
                if (child->kind == NodeKind::character) {
                    run.push_back(m_options.ignoreCase ? canonicalize(child->character)
                                                       : child->character);
                    continue;
                }
                // Any child that is not a plain character ends the run, even if it holds text
                // itself: ab(?:cde)f gives ab, cde and f, and cde is kept.
                keepRequired(run);
                run.clear();
                findRequiredText(*child);
            }
            keepRequired(run);
            return;
        }
        case NodeKind::character:
            keepRequired(std::u16string(1, m_options.ignoreCase ? canonicalize(node.character)
                                                                : node.character));
            return;
        case NodeKind::group:
            findRequiredText(*node.children.front());
            return;
        case NodeKind::lookAround:
            // A negative look-around holds when its text is missing, so it requires nothing.
            if (!node.negative)
                findRequiredText(*node.children.front());
            return;
        case NodeKind::quantified:
            if (node.minimum >= 1)
                findRequiredText(*node.children.front());
            return;
        // No single branch of an alternation is certain to be taken, and the other kinds have no
        // literal text of their own.
        default:
            return;
        }
    }

    void keepRequired(const std::u16string &run)
    {
        // Strictly longer, so the first of equal runs stays and an empty run changes nothing.
        if (run.size() > m_program.requiredText.size())
            m_program.requiredText = run;
    }

    // The result may hold units that cannot really begin a match, but it must not miss one that
    // can, because the search skips starts outside it. Look-around bodies are not visited, so
    // reading sequences left to right agrees with the matching order.
    FirstUnits firstUnits(const Node &node) const
    {
        switch (node.kind) {
        case NodeKind::character:
        case NodeKind::characterClass:
        case NodeKind::dot:
            return {unitsOf(node), false, false};
        case NodeKind::sequence: {
            // Starts out as an empty sequence. For a?b the first child adds a and may be empty,
            // the second adds b and may not, so the walk ends with {a, b}.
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
        case NodeKind::alternation: {
            FirstUnits result{{}, false, false};
            for (const NodePointer &child : node.children) {
                const FirstUnits part = firstUnits(*child);
                result.units.addSet(part.units);
                result.anything = result.anything || part.anything;
                result.mayBeEmpty = result.mayBeEmpty || part.mayBeEmpty;
            }
            return result;
        }
        case NodeKind::group:
            return firstUnits(*node.children.front());
        case NodeKind::quantified: {
            // Agrees with writeQuantified, which writes no code for a maximum of 0.
            if (node.maximum == 0)
                return {{}, true, false};
            FirstUnits part = firstUnits(*node.children.front());
            part.mayBeEmpty = part.mayBeEmpty || node.minimum == 0;
            return part;
        }
        case NodeKind::backReference:
            // It matches empty when its group is unset, and otherwise its text is known only
            // during the search.
            return {{}, true, true};
        case NodeKind::empty:
        case NodeKind::lookAround:
        case NodeKind::lineStart:
        case NodeKind::lineEnd:
        case NodeKind::wordBoundary:
        case NodeKind::notWordBoundary:
            // These consume nothing, so the next term decides: (?=x)y gives {y}.
            return {{}, true, false};
        }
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
