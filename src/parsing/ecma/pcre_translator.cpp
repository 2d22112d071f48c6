/*
 * Turns a parsed ECMAScript pattern into pattern text for the matching engine, together with a
 * plan that maps engine groups back to JavaScript captures. translatePattern runs one Translator,
 * whose writeNode walks the tree depth first and appends to m_out, while the group counter,
 * scopes, instances and callouts grow in step with that text. Engine groups are numbered as their
 * brackets open, and one JavaScript group may become several of them or none. Look-behinds are
 * first expanded into lists of fixed-length branches, whose atoms then go back through writeNode.
 * A construct that cannot be expressed throws Refused, which translatePattern returns as an
 * EngineRefusal.
 */
#include "parsing/ecma/pcre_translator.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "parsing/ecma/case_folding.h"
#include "parsing/ecma/character_sets.h"
#include "parsing/ecma/pattern_analysis.h"

namespace korvis::ecma {

namespace {

// The engine's largest repetition count.
constexpr int largestEngineCount = 65535;
// A look-behind is written as one fixed-length branch per way it can match; beyond this many
// branches the rule is refused instead of building a huge pattern.
constexpr std::size_t largestLookBehindBranches = 256;
// Nesting of repetitions that track their captures; the iteration keys hold one entry each.
constexpr int deepestTrackedNesting = 60;

// Raised deep in the recursive writing and caught at its top, never outside this file.
struct Refused
{
    // Not owned. The callers pass string literals, so the text is still valid after the stack has
    // unwound to the catch.
    const char *reason;
};

[[noreturn]] void refuse(const char *reason)
{
    throw Refused{reason};
}

// One way a look-behind body can match: atoms of fixed length, left to right.
struct Branch
{
    std::vector<NodePointer> atoms;
    // Wider than int because repetition multiplies it: nested counts such as 65535 times 65535 do
    // not fit in 32 bits.
    long long length = 0;
    bool iterated = false; // used while unrolling a repetition: at least one iteration taken
};

class Translator
{
public:
    Translator(const ParsedPattern &parsed, const EcmaRegexOptions &options)
        : m_parsed(parsed)
        , m_options(options)
    {
        // Slot 0 of instances stays unused so that JavaScript group numbers index it directly. In
        // the same way groupScope needs its entry for group 0, or each later engine group would
        // look up the scope of its neighbour.
        m_plan.captureCount = parsed.captureCount;
        m_plan.ignoreCase = options.ignoreCase;
        m_plan.instances.resize(std::size_t(parsed.captureCount) + 1);
        m_plan.groupScope.push_back(-1); // group 0
    }

    // Moves the text and the plan out of the object, so it can be called only once per Translator.
    Translation run()
    {
        writeNode(m_parsed.root, Context{});
        m_plan.engineGroupCount = m_groupCount;
        std::sort(m_plan.callouts.begin(), m_plan.callouts.end(),
                  [](const CalloutSite &first, const CalloutSite &second) {
                      return first.patternPosition < second.patternPosition;
                  });
        // The plan is direct when each JavaScript group is exactly one engine group of the same
        // number, with no condition, no scope and no extra marker groups. (a)|(b) qualifies.
        // (?:(a)|b)* does not: its iteration marker takes number 1, so the capture becomes engine
        // group 2.
        m_plan.direct = m_groupCount == m_parsed.captureCount;
        for (int group = 1; m_plan.direct && group <= m_parsed.captureCount; ++group) {
            const auto &instances = m_plan.instances[std::size_t(group)];
            m_plan.direct = instances.size() == 1 && instances.front().group == group
                            && instances.front().conditions.empty()
                            && m_plan.groupScope[std::size_t(group)] < 0;
        }
        Translation translation;
        translation.pattern = std::move(m_out);
        translation.flags.caseless = m_options.ignoreCase;
        translation.plan = std::move(m_plan);
        return translation;
    }

private:
    struct Context
    {
        int scope = -1; // innermost scope whose marker keys the records
        // True once an enclosing repetition tracks its captures. From then on each group written
        // must be followed by a recordCapture callout, since a later iteration can overwrite what
        // the engine holds.
        bool inTrackedLoop = false;
        int trackedDepth = 0;
        std::vector<Condition> conditions; // added to every instance created here
        bool hideCaptures = false;         // captures here are never visible (negative
                                           // look-behind)
    };

    // --- output helpers ---------------------------------------------------------------------

    void write(const char *text)
    {
        // Widens byte by byte, so the text must be plain ASCII.
        while (*text)
            m_out.push_back(char16_t(*text++));
    }

    void writeUnit(char16_t unit)
    {
        // Only ASCII letters and digits go out as they are. Everything else is escaped, so no unit
        // can act as syntax, inside or outside a class: a literal dot becomes \x{2e}. Surrogates
        // are written one by one as well, which means the pattern works on 16-bit units, not on
        // whole code points.
        const bool plain = (unit >= u'0' && unit <= u'9') || (unit >= u'A' && unit <= u'Z')
                           || (unit >= u'a' && unit <= u'z');
        if (plain) {
            m_out.push_back(unit);
            return;
        }
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "\\x{%x}", unsigned(unit));
        write(buffer);
    }

    void writeNumber(long long value)
    {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%lld", value);
        write(buffer);
    }

    void writeSet(const CodeUnitSet &set)
    {
        // An empty negative look-ahead always fails, which is what a class without members has to
        // do.
        if (set.isEmpty()) {
            write("(?!)");
            return;
        }
        // The dot must stand for every unit here, line terminators included, so the pattern
        // depends on being compiled with that meaning. For the same reason a JavaScript dot
        // without dotAll is never written as a dot but as a negated set.
        if (set.isEverything()) {
            write(".");
            return;
        }
        if (set.isSingle()) {
            writeUnit(set.ranges().front().first);
            return;
        }
        // The form with fewer ranges is written. The complement of the line terminators has four
        // ranges against three for the terminators themselves, so it comes out as
        // [^\x{a}\x{d}\x{2028}\x{2029}].
        const CodeUnitSet complement = set.complemented();
        const bool negate = complement.ranges().size() < set.ranges().size();
        const CodeUnitSet &listed = negate ? complement : set;
        write(negate ? "[^" : "[");
        for (const CodeUnitSet::Range &range : listed.ranges()) {
            writeUnit(range.first);
            if (range.last != range.first) {
                // Two neighbouring units are listed side by side; a hyphen is needed only from
                // three units up.
                if (range.last > range.first + 1)
                    write("-");
                writeUnit(range.last);
            }
        }
        write("]");
    }

    void writeCharacter(char16_t unit)
    {
        if (!m_options.ignoreCase) {
            writeUnit(unit);
            return;
        }
        // With ignoreCase, the closure of a is A and a, all ASCII, so plain a is enough. The
        // closure of é also holds É, so it is written as the class [\x{c9}\x{e9}] instead of being
        // left to the engine's folding.
        CodeUnitSet single;
        single.add(unit);
        const CodeUnitSet closure = caseClosure(single);
        // The engine folds ASCII letters itself when caseless; only wider classes are spelled.
        if (closure.isSingle() || closure.isAscii())
            writeUnit(unit);
        else
            writeSet(closure);
    }

    void writeCallout(CalloutKind kind, int group, int jsGroup = 0)
    {
        write("(?C");
        writeNumber(int(kind));
        write(")");
        CalloutSite site;
        // Taken after the closing bracket because the engine reports a callout by the offset of
        // the next pattern item. The callout number carries only the kind, so this offset is what
        // tells two sites of the same kind apart. Text must therefore only be appended to m_out,
        // never inserted before a recorded site.
        site.patternPosition = m_out.size();
        site.kind = kind;
        site.group = group;
        site.jsGroup = jsGroup;
        m_plan.callouts.push_back(site);
    }

    void writeQuantifier(int minimum, int maximum, bool greedy)
    {
        // A single pass needs no quantifier, and an exact count gets no lazy mark because there is
        // nothing to choose. For example, a lazy 2 to unbounded gives {2,}? while exactly 3 gives
        // {3}, greedy or not.
        if (minimum == 1 && maximum == 1)
            return;
        if (minimum == 0 && maximum == unbounded) {
            write("*");
        } else if (minimum == 1 && maximum == unbounded) {
            write("+");
        } else if (minimum == 0 && maximum == 1) {
            write("?");
        } else {
            write("{");
            writeNumber(minimum);
            if (maximum != minimum) {
                write(",");
                if (maximum != unbounded)
                    writeNumber(maximum);
            }
            write("}");
        }
        if (!greedy && minimum != maximum)
            write("?");
    }

    int newGroup(int scope)
    {
        // The engine numbers groups by their opening brackets from left to right, so this must be
        // called just before the bracket is written, with no other capturing bracket between. The
        // push keeps groupScope indexed by engine group number.
        ++m_groupCount;
        m_plan.groupScope.push_back(scope);
        return m_groupCount;
    }

    int newScope(int marker, int parent, bool loop)
    {
        // Returns the index of the new scope. A parent of -1 means there is no enclosing scope.
        m_plan.scopes.push_back(MatchPlan::Scope{marker, parent, loop});
        return int(m_plan.scopes.size()) - 1;
    }

    // --- emission ---------------------------------------------------------------------------

    void writeNode(const NodePointer &node, const Context &context)
    {
        switch (node->kind) {
        case NodeKind::empty:
            break;
        case NodeKind::character:
            writeCharacter(node->character);
            break;
        case NodeKind::characterClass: {
            // The closure is taken before the negation. For [^a] with ignoreCase the set becomes A
            // and a, and its complement excludes both; closing the complement instead would bring
            // them back in.
            CodeUnitSet set = m_options.ignoreCase ? caseClosure(node->set) : node->set;
            writeSet(node->negated ? set.complemented() : set);
            break;
        }
        case NodeKind::dot:
            if (m_options.dotAll)
                write(".");
            else
                writeSet(lineTerminatorSet().complemented());
            break;
        // Written without brackets, so a caller that puts a quantifier behind a sequence has to
        // wrap it first, as emitAtom and emitLoop do.
        case NodeKind::sequence:
            for (const NodePointer &child : node->children)
                writeNode(child, context);
            break;
        case NodeKind::alternation:
            // The brackets keep the bars from splitting whatever stands around the alternation.
            write("(?:");
            for (std::size_t index = 0; index < node->children.size(); ++index) {
                if (index > 0)
                    write("|");
                writeNode(node->children[index], context);
            }
            write(")");
            break;
        case NodeKind::group:
            emitGroup(*node, context);
            break;
        case NodeKind::lookAround:
            if (node->lookBehind)
                emitLookBehind(*node, context);
            else
                emitLookAhead(*node, context);
            break;
        case NodeKind::quantified:
            emitQuantified(*node, context);
            break;
        case NodeKind::backReference:
            emitBackReference(*node, context);
            break;
        case NodeKind::lineStart:
            // The double negation reads as: no unit that is not a line terminator stands before
            // this point. That holds after a terminator and also at the very start of the subject,
            // where there is no unit at all.
            if (m_options.multiline)
                write("(?<![^\\x{a}\\x{d}\\x{2028}\\x{2029}])");
            else
                write("\\A");
            break;
        case NodeKind::lineEnd:
            // The mirror image of lineStart: it holds before a terminator and at the end of the
            // subject. Without multiline, \z is used because it matches only at the very end, not
            // before a final line break.
            if (m_options.multiline)
                write("(?![^\\x{a}\\x{d}\\x{2028}\\x{2029}])");
            else
                write("\\z");
            break;
        case NodeKind::wordBoundary:
            write("\\b");
            break;
        case NodeKind::notWordBoundary:
            write("\\B");
            break;
        }
    }

    void emitGroup(const Node &node, const Context &context)
    {
        // A hidden capture gets neither an engine group nor an instance, so the plan has nothing
        // to report for it from here.
        if (node.groupIndex == 0 || context.hideCaptures) {
            write("(?:");
            writeNode(node.children.front(), context);
            write(")");
            return;
        }
        const int group = newGroup(context.scope);
        // The conditions are those in force at this point. More can be added later by
        // emitQuantified, which finds the instance again through m_createdInstances; an index is
        // kept there because growing the vector may move its elements.
        m_plan.instances[std::size_t(node.groupIndex)].push_back(
            GroupInstance{group, context.conditions});
        m_createdInstances.emplace_back(node.groupIndex,
                                        m_plan.instances[std::size_t(node.groupIndex)].size() - 1);
        write("(");
        writeNode(node.children.front(), context);
        write(")");
        // The callout stands behind the closing bracket, when the engine has the complete capture
        // to record.
        if (context.inTrackedLoop)
            writeCallout(CalloutKind::recordCapture, group);
    }

    void emitLookAhead(const Node &node, const Context &context)
    {
        write(node.negative ? "(?!" : "(?=");
        Context inner = context;
        if (context.inTrackedLoop && containsCapture(*node.children.front())) {
            // Where the look-ahead started goes into the records of the groups inside: the same
            // text captured by a look-ahead from another position is another capture.
            const int marker = newGroup(context.scope);
            write("()");
            // The marker itself belongs to the outer scope; only groups inside the look-ahead are
            // keyed by it. The last argument says that this scope is a position and not a loop
            // iteration.
            inner.scope = newScope(marker, context.scope, false);
        }
        writeNode(node.children.front(), inner);
        write(")");
    }

    // A repeated atom as a single engine item.
    void emitAtom(const NodePointer &node, const Context &context)
    {
        // These kinds are written as one item, so the quantifier can follow directly. Anything
        // else needs brackets, or the quantifier would bind to its last item only.
        const bool single = node->kind == NodeKind::characterClass || node->kind == NodeKind::dot
                            || node->kind == NodeKind::character;
        if (!single)
            write("(?:");
        writeNode(node, context);
        if (!single)
            write(")");
    }

    void emitQuantified(const Node &node, const Context &context)
    {
        const NodePointer &child = node.children.front();
        int minimum = node.minimum;
        int maximum = node.maximum;
        // A lower limit cannot be weakened without changing what matches, so it is refused. A too
        // large upper limit is simply dropped: {2,70000} is written as {2,}.
        if (minimum > largestEngineCount)
            refuse("repetition count above 65535 is not supported");
        if (maximum > largestEngineCount)
            maximum = unbounded;
        const LengthRange range = lengthRange(*child);
        if (range.maximum == 0) {
            // Every iteration of an always-empty atom is empty: beyond the minimum JavaScript
            // rejects it, within the minimum each one gives the same result as the first.
            if (minimum > 0) {
                write("(?:");
                writeNode(child, context);
                write(")");
            }
            return;
        }
        // Nothing is written, so groups inside get no instance from here. In (a){0}\1 the
        // reference then finds no instance and also writes nothing, which is the empty match
        // JavaScript gives for an unset group.
        if (maximum == 0)
            return;
        const bool captures = !context.hideCaptures && containsCapture(*child);
        const bool nullable = range.minimum == 0;
        if (!captures && !nullable) {
            emitAtom(child, context);
            writeQuantifier(minimum, maximum, node.greedy);
            return;
        }
        // (a*){2,5} becomes (?:(a*)){2} followed by a loop {0,3} that rejects empty iterations.
        // Group 1 then has two instances: engine group 1, which counts while marker 2 is unset,
        // and engine group 3, which counts once marker 2 is set.
        if (nullable && minimum >= 1 && maximum != minimum) {
            // The engine stops an unbounded loop after any empty iteration, and cannot tell the
            // mandatory iterations (which may be empty) from the optional ones (which may not).
            // So the mandatory ones become a loop of their own, and the optional ones a copy.
            const std::size_t firstCreated = m_createdInstances.size();
            emitLoop(child, minimum, minimum, node.greedy, false, false, context);
            // Predicts the number the second emitLoop will give its marker. This works because
            // that call has markerIsCondition set and takes its marker before writing the child; a
            // group created any earlier would make these conditions name the wrong one.
            const int secondMarker = m_groupCount + 1;
            // Must run before the second copy is written. Only the instances of the first copy,
            // nested ones included, may get the condition that the second marker is unset.
            for (std::size_t index = firstCreated; index < m_createdInstances.size(); ++index) {
                const auto &[jsGroup, position] = m_createdInstances[index];
                m_plan.instances[std::size_t(jsGroup)][position].conditions.push_back(
                    Condition{secondMarker, false});
            }
            emitLoop(child, 0, maximum == unbounded ? unbounded : maximum - minimum, node.greedy,
                     true, true, context);
            return;
        }
        // With a nullable child, unequal limits here imply a minimum of 0, so all iterations are
        // optional and empty ones are rejected. With equal limits all are mandatory and may be
        // empty.
        emitLoop(child, minimum, maximum, node.greedy, nullable && minimum != maximum, false,
                 context);
    }

    static bool allCapturesDefinitelySet(const Node &node)
    {
        // std::includes needs both lists sorted in ascending order. For (a)|(b) the groups inside
        // are 1 and 2 but neither is set in every match, so the answer is false; for (a)(b) it is
        // true.
        const std::vector<int> inside = capturingGroups(node);
        const std::vector<int> always = definitelySetGroups(node);
        return std::includes(always.begin(), always.end(), inside.begin(), inside.end());
    }

    void emitLoop(const NodePointer &child, int minimum, int maximum, bool greedy, bool rejectEmpty,
                  bool markerIsCondition, const Context &context)
    {
        // A loop whose every iteration sets all its groups needs no tracking of its own, unless
        // it sits in a tracked loop: there a failed extra iteration would overwrite the record
        // of the last good one, so each iteration needs its own key.
        const bool tracked = !context.hideCaptures && (maximum == unbounded || maximum >= 2)
                             && containsCapture(*child)
                             && (context.inTrackedLoop || !allCapturesDefinitelySet(*child));
        // The marker is an empty group at the head of the iteration, so its offset is where the
        // iteration began. It serves as key for tracked captures, as start for the empty check, or
        // as a sign that the optional copy was entered.
        const bool needsMarker = tracked || rejectEmpty || markerIsCondition;
        Context inner = context;
        int marker = 0;
        write("(?:");
        if (needsMarker) {
            marker = newGroup(context.scope);
            write("()");
            // Tests the outer context on purpose: the marker belongs to the scope around this loop
            // and is recorded only if that one is tracked too.
            if (context.inTrackedLoop)
                writeCallout(CalloutKind::recordCapture, marker);
            if (markerIsCondition)
                inner.conditions.push_back(Condition{marker, true});
        }
        if (tracked) {
            // The outermost tracked loop sees depth 0, so 60 nested ones are accepted and the 61st
            // is refused.
            if (context.trackedDepth >= deepestTrackedNesting)
                refuse("repetitions with captures are nested too deeply");
            inner.scope = newScope(marker, context.scope, true);
            inner.inTrackedLoop = true;
            inner.trackedDepth = context.trackedDepth + 1;
        }
        writeNode(child, inner);
        // Stands at the end of the body, where the current position can be compared with the
        // marker before another iteration starts.
        if (rejectEmpty)
            writeCallout(CalloutKind::rejectEmptyIteration, marker);
        write(")");
        writeQuantifier(minimum, maximum, greedy);
    }

    void emitBackReference(const Node &node, const Context &context)
    {
        // A reference to a group that closes later (or encloses it) always sees the group
        // unset: JavaScript resets captures at each iteration, so it matches the empty string.
        if (node.forwardReference)
            return;
        const auto &instances = m_plan.instances[std::size_t(node.groupIndex)];
        // Empty when the group was dropped, for example under a zero repetition or in a negative
        // look-behind. The group is then unset and the reference matches the empty string.
        if (instances.empty())
            return;
        const GroupInstance &only = instances.front();
        // The engine's own reference is enough only if one engine group always stands for the
        // JavaScript group and case matters. A second instance, a condition or a scope means that
        // the right capture is known only during the match.
        if (!m_options.ignoreCase && instances.size() == 1 && only.conditions.empty()
            && m_plan.groupScope[std::size_t(only.group)] < 0) {
            // The braces end the number, so a digit that follows in the pattern does not join it.
            write("\\g{");
            writeNumber(only.group);
            write("}");
            return;
        }
        // Compared unit by unit in callouts: JavaScript's case folding, and the captures as
        // JavaScript sees them at this point.
        const int marker = newGroup(context.scope);
        // The empty marker keeps where the comparison starts. The dot takes one unit per step, and
        // the lazy loop reaches the end callout after 0, 1, 2 and more units, so an unset or empty
        // group can finish without consuming anything. The callouts get the JavaScript group
        // number because several engine groups may stand for it.
        write("(?:()(?:.");
        writeCallout(CalloutKind::backReferenceStep, marker, node.groupIndex);
        write(")*?");
        writeCallout(CalloutKind::backReferenceEnd, marker, node.groupIndex);
        write(")");
    }

    // --- look-behind ------------------------------------------------------------------------

    // JavaScript matches a look-behind from right to left; the engine needs fixed-length
    // branches and matches them left to right. Each way the body can match becomes a branch,
    // in the order JavaScript would try them, so the first branch that matches is the one
    // JavaScript would have found, captures included.
    void emitLookBehind(const Node &node, const Context &context)
    {
        // With captures the order of the branches decides which text is captured, so they are
        // expanded one by one. Without captures order does not matter and grouping by length keeps
        // the number of branches small.
        const std::vector<Branch> branches = containsCapture(*node.children.front())
                                                 ? expandBehind(node.children.front())
                                                 : branchesByLength(node.children.front());
        Context inner = context;
        if (node.negative)
            inner.hideCaptures = true;
        // Each branch holds its own copy of the groups, so the plan must know which branch
        // matched. (?<=(a|bc)) becomes (?<=()(a)|()(bc)): group 1 is engine group 2 when marker 1
        // is set and engine group 4 when marker 3 is set.
        const bool markers =
            !inner.hideCaptures && branches.size() > 1 && containsCapture(*node.children.front());
        write(node.negative ? "(?<!" : "(?<=");
        for (std::size_t index = 0; index < branches.size(); ++index) {
            if (index > 0)
                write("|");
            Context branchContext = inner;
            if (markers) {
                const int marker = newGroup(context.scope);
                write("()");
                if (context.inTrackedLoop)
                    writeCallout(CalloutKind::recordCapture, marker);
                branchContext.conditions.push_back(Condition{marker, true});
            }
            for (const NodePointer &atom : branches[index].atoms)
                writeNode(atom, branchContext);
        }
        write(")");
    }

    static void checkBranchCount(std::size_t count)
    {
        if (count > largestLookBehindBranches)
            refuse("look-behind has too many alternatives for the matching engine");
    }

    static NodePointer sequenceOf(const std::vector<NodePointer> &atoms)
    {
        auto node = Node::make(NodeKind::sequence);
        node->children = atoms;
        return node;
    }

    // Without captures only whether a look-behind matches counts, not which way it matched, so
    // the ways of matching are gathered by length: one branch per length, holding nested
    // alternatives of that same length, which the engine accepts.
    std::vector<Branch> branchesByLength(const NodePointer &node)
    {
        // Limits the work of combining, 4096 units in total, separately from the limit on finished
        // branches. For a|bc|d the buckets are length 1 with a and d, and length 2 with bc, which
        // gives two branches.
        std::size_t budget = largestLookBehindBranches * 16;
        std::vector<Branch> branches;
        for (const auto &[length, alternatives] : byLength(node, budget))
            branches.push_back(Branch{{alternativeOf(alternatives)}, length, false});
        checkBranchCount(branches.size());
        return branches;
    }

    using LengthBuckets = std::map<long long, std::vector<NodePointer>>;

    static NodePointer alternativeOf(const std::vector<NodePointer> &alternatives)
    {
        if (alternatives.size() == 1)
            return alternatives.front();
        auto node = Node::make(NodeKind::alternation);
        node->children = alternatives;
        return node;
    }

    static void spend(std::size_t &budget, std::size_t amount)
    {
        if (amount > budget)
            refuse("look-behind has too many alternatives for the matching engine");
        budget -= amount;
    }

    static LengthBuckets concatenate(const LengthBuckets &left, const LengthBuckets &right,
                                     std::size_t &budget)
    {
        LengthBuckets result;
        // Different pairs can reach the same length: lengths 1 and 2 on both sides give 2, 3, 3
        // and 4, so the bucket for 3 holds two alternatives. The nodes are shared between the
        // results, not copied, so they must not be changed afterwards.
        for (const auto &[leftLength, leftAlternatives] : left) {
            for (const auto &[rightLength, rightAlternatives] : right) {
                spend(budget, 1);
                result[leftLength + rightLength].push_back(sequenceOf(
                    {alternativeOf(leftAlternatives), alternativeOf(rightAlternatives)}));
            }
        }
        return result;
    }

    LengthBuckets byLength(const NodePointer &node, std::size_t &budget)
    {
        switch (node->kind) {
        case NodeKind::empty:
            return {{0, {node}}};
        case NodeKind::character:
        case NodeKind::characterClass:
        case NodeKind::dot:
            return {{1, {node}}};
        case NodeKind::lineStart:
        case NodeKind::lineEnd:
        case NodeKind::wordBoundary:
        case NodeKind::notWordBoundary:
        // A nested look-around takes no width and is kept whole; if it is a look-behind, it is
        // expanded on its own when writeNode reaches it.
        case NodeKind::lookAround:
            return {{0, {node}}};
        case NodeKind::backReference:
            // The length of a back-reference depends on the captured text, so no fixed-length
            // branch exists. refuse does not return, so control never runs on into the next case.
            refuse("back-reference inside look-behind is not supported");
        case NodeKind::sequence: {
            LengthBuckets result{{0, {Node::make(NodeKind::empty)}}};
            for (const NodePointer &child : node->children)
                result = concatenate(result, byLength(child, budget), budget);
            return result;
        }
        case NodeKind::alternation: {
            LengthBuckets result;
            for (const NodePointer &child : node->children) {
                for (auto &[length, alternatives] : byLength(child, budget)) {
                    auto &bucket = result[length];
                    bucket.insert(bucket.end(), alternatives.begin(), alternatives.end());
                }
            }
            return result;
        }
        case NodeKind::group:
            // The brackets can go because this path is used only for bodies without captures, and
            // alternativeOf puts several alternatives back into an alternation, which brings its
            // own brackets.
            return byLength(node->children.front(), budget);
        case NodeKind::quantified: {
            const NodePointer &child = node->children.front();
            const LengthRange range = lengthRange(*child);
            if (range.maximum == 0)
                return node->minimum == 0 ? LengthBuckets{{0, {Node::make(NodeKind::empty)}}}
                                          : byLength(child, budget);
            if (node->maximum == unbounded)
                refuse("look-behind of unbounded length is not supported");
            const LengthBuckets once = byLength(child, budget);
            LengthBuckets result;
            // If an iteration has one fixed length, each count is one alternative: a{1,3} fills
            // the buckets 1, 2 and 3. Count 0 becomes a repetition of zero times, which
            // emitQuantified writes as nothing.
            if (once.size() == 1) {
                spend(budget, std::size_t(node->maximum - node->minimum + 1));
                for (int count = node->minimum; count <= node->maximum; ++count) {
                    // A copy, because the original node belongs to the parsed pattern and must
                    // keep its limits.
                    auto repeated = std::make_shared<Node>(*node);
                    repeated->minimum = count;
                    repeated->maximum = count;
                    repeated->children = {alternativeOf(once.begin()->second)};
                    result[once.begin()->first * count].push_back(repeated);
                }
                return result;
            }
            // Holds all ways to match exactly count iterations, starting with the empty way for
            // zero. With iteration lengths 1 and 2 and a maximum of 2, the counts give length 0,
            // then 1 and 2, then 2, 3 and 4. Empty iterations need no rejection, as they cannot
            // change whether the look-behind matches.
            LengthBuckets power{{0, {Node::make(NodeKind::empty)}}};
            for (int count = 0; count <= node->maximum; ++count) {
                if (count >= node->minimum) {
                    for (const auto &[length, alternatives] : power) {
                        auto &bucket = result[length];
                        bucket.insert(bucket.end(), alternatives.begin(), alternatives.end());
                    }
                }
                if (count < node->maximum)
                    power = concatenate(power, once, budget);
            }
            return result;
        }
        }
        return {};
    }

    std::vector<Branch> expandBehind(const NodePointer &node)
    {
        switch (node->kind) {
        case NodeKind::empty:
            return {Branch{}};
        case NodeKind::character:
        case NodeKind::characterClass:
        case NodeKind::dot:
            return {Branch{{node}, 1, false}};
        case NodeKind::lineStart:
        case NodeKind::lineEnd:
        case NodeKind::wordBoundary:
        case NodeKind::notWordBoundary:
        case NodeKind::lookAround:
            return {Branch{{node}, 0, false}};
        case NodeKind::backReference:
            refuse("back-reference inside look-behind is not supported");
        case NodeKind::sequence: {
            // The rightmost element is matched first, so it varies slowest.
            std::vector<Branch> result = expandBehind(node->children.back());
            // Walks from right to left with the right part in the outer loop. (a|b)(c|d) gives ac,
            // bc, ad, bd: JavaScript settles c first and tries both left choices before it moves
            // on to d. The atoms inside a branch still stand in reading order.
            for (auto index = node->children.size() - 1; index-- > 0;) {
                const std::vector<Branch> left = expandBehind(node->children[index]);
                std::vector<Branch> combined;
                // Checked before the product is built, so a refused pattern does not first fill
                // memory with branches.
                checkBranchCount(result.size() * left.size());
                for (const Branch &right : result) {
                    for (const Branch &leftBranch : left) {
                        Branch branch;
                        branch.atoms = leftBranch.atoms;
                        branch.atoms.insert(branch.atoms.end(), right.atoms.begin(),
                                            right.atoms.end());
                        branch.length = leftBranch.length + right.length;
                        combined.push_back(std::move(branch));
                    }
                }
                result = std::move(combined);
            }
            return result;
        }
        case NodeKind::alternation: {
            std::vector<Branch> result;
            for (const NodePointer &child : node->children) {
                std::vector<Branch> part = expandBehind(child);
                result.insert(result.end(), part.begin(), part.end());
                checkBranchCount(result.size());
            }
            return result;
        }
        case NodeKind::group: {
            std::vector<Branch> inner = expandBehind(node->children.front());
            if (node->groupIndex == 0)
                return inner;
            // Every branch gets a group node of its own with the same JavaScript number, so
            // writing the branches creates one engine group for each. The length is unchanged, as
            // a group adds no width.
            for (Branch &branch : inner) {
                auto group = Node::make(NodeKind::group);
                group->groupIndex = node->groupIndex;
                group->children.push_back(sequenceOf(branch.atoms));
                branch.atoms = {group};
            }
            return inner;
        }
        case NodeKind::quantified:
            return expandRepetitionBehind(*node, node);
        }
        return {};
    }

    std::vector<Branch> expandRepetitionBehind(const Node &node, const NodePointer &self)
    {
        const NodePointer &child = node.children.front();
        const LengthRange range = lengthRange(*child);
        // The same rule as in emitQuantified: an always-empty atom is left out when optional and
        // written once when mandatory.
        if (range.maximum == 0)
            return node.minimum == 0 ? std::vector<Branch>{Branch{}} : expandBehind(child);
        if (node.maximum == unbounded)
            refuse("look-behind of unbounded length is not supported");
        const std::vector<Branch> iteration = expandBehind(child);
        if (!containsCapture(*child) && iteration.size() == 1) {
            // A plain repeated atom: one branch per count, no unrolling needed.
            std::vector<Branch> result;
            checkBranchCount(std::size_t(node.maximum - node.minimum + 1));
            for (int count = node.minimum; count <= node.maximum; ++count) {
                auto repeated = std::make_shared<Node>(*self);
                repeated->minimum = count;
                repeated->maximum = count;
                result.push_back(Branch{{repeated}, iteration.front().length * count, false});
            }
            // The counts were built in ascending order, which is the lazy order. Greedy a{1,3} has
            // to try three first, then two, then one.
            if (node.greedy)
                std::reverse(result.begin(), result.end());
            return result;
        }
        return unrollBehind(iteration, node.minimum, node.maximum, node.greedy);
    }

    // Iterations of a repetition inside a look-behind, the first one rightmost. Only the last
    // iteration (leftmost) keeps its captures, as JavaScript resets them at each iteration.
    std::vector<Branch> unrollBehind(const std::vector<Branch> &iteration, int minimum, int maximum,
                                     bool greedy)
    {
        // No iterations are left, so the only way is to add nothing. Its iterated flag stays
        // false, which lets the iteration next to it keep its captures.
        if (maximum == 0)
            return {Branch{}};
        std::vector<Branch> result;
        // Stopping here is allowed only once the minimum is used up. A lazy repetition tries that
        // way before all others, a greedy one after them, so it is added at the front here or at
        // the back below.
        if (!greedy && minimum == 0)
            result.push_back(Branch{});
        // The rest lies to the left of this iteration and is matched after it. For greedy (a){1,2}
        // the rest is one more (a) or nothing, which gives two branches: (a) followed by a without
        // its capture, then (a) alone.
        const std::vector<Branch> rest =
            unrollBehind(iteration, std::max(minimum - 1, 0), maximum - 1, greedy);
        for (const Branch &first : iteration) {
            // Only optional iterations are dropped when empty; those still owed to the minimum may
            // match nothing.
            if (minimum == 0 && first.length == 0)
                continue; // an empty optional iteration is rejected
            for (const Branch &left : rest) {
                Branch branch;
                branch.atoms = left.atoms;
                // If the rest took an iteration, that one is the later in JavaScript's order and
                // its captures win, so this one loses its own.
                for (const NodePointer &atom : first.atoms)
                    branch.atoms.push_back(left.iterated ? withoutCaptures(atom) : atom);
                branch.length = left.length + first.length;
                branch.iterated = true;
                result.push_back(std::move(branch));
                checkBranchCount(result.size());
            }
        }
        if (greedy && minimum == 0)
            result.push_back(Branch{});
        return result;
    }

    // A reference, so the parsed pattern must outlive the translator.
    const ParsedPattern &m_parsed;
    EcmaRegexOptions m_options;
    MatchPlan m_plan;
    std::u16string m_out;
    // The number of the last engine group opened, markers included; group 0 is not counted.
    int m_groupCount = 0;
    std::vector<std::pair<int, std::size_t>> m_createdInstances; // ECMAScript group, index
};

} // namespace

std::variant<Translation, EngineRefusal> translatePattern(const ParsedPattern &parsed,
                                                          const EcmaRegexOptions &options)
{
    try {
        // Only Refused is turned into a result. Any other exception, such as a failed allocation,
        // passes through to the caller.
        return Translator(parsed, options).run();
    } catch (const Refused &refused) {
        return EngineRefusal{QString::fromUtf8(refused.reason)};
    }
}

} // namespace korvis::ecma
