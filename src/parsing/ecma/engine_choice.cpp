#include "parsing/ecma/engine_choice.h"

#include "parsing/ecma/pattern_analysis.h"

namespace korvis::ecma {

namespace {

// PCRE2's largest repetition count.
constexpr int largestEngineCount = 65535;

bool containsBackReference(const Node &node)
{
    if (node.kind == NodeKind::backReference)
        return true;
    for (const NodePointer &child : node.children) {
        if (containsBackReference(*child))
            return true;
    }
    return false;
}

QString reasonIn(const Node &node)
{
    if (node.kind == NodeKind::lookAround && node.lookBehind) {
        const Node &body = *node.children.front();
        if (containsBackReference(body))
            return QStringLiteral("a back-reference inside a look-behind");
        if (lengthRange(body).maximum == unbounded)
            return QStringLiteral("a look-behind of unbounded length");
    }
    if (node.kind == NodeKind::quantified) {
        if (node.minimum > largestEngineCount
            || (node.maximum != unbounded && node.maximum > largestEngineCount))
            return QStringLiteral("a repetition count above 65535");
        // The engine keeps a capture made by an abandoned attempt when the iteration it was made
        // in began where the previous one ended, which only an iteration that matched empty
        // allows.
        const Node &body = *node.children.front();
        if ((node.maximum == unbounded || node.maximum > 1) && lengthRange(body).minimum == 0
            && containsCapture(body))
            return QStringLiteral("a repeated group that can match empty holds captures");
    }
    for (const NodePointer &child : node.children) {
        QString reason = reasonIn(*child);
        if (!reason.isEmpty())
            return reason;
    }
    return {};
}

} // namespace

QString exactMatcherReason(const ParsedPattern &parsed)
{
    return reasonIn(*parsed.root);
}

} // namespace korvis::ecma
