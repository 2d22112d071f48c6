/*
 * Checks a draft rule before it is kept and returns the first obstacle, tied to the field to
 * change, or nothing when the draft is acceptable. The blank-text tests come before the compile,
 * and the compile before the one trial match.
 */
#include "parsing/draft_refusal.h"

#include "text/standard_trim.h"

namespace korvis {

std::optional<DraftRefusal> refuseDraft(const DraftRule &draft, QStringView message)
{
    using Field = DraftRefusal::Field;
    if (standardTrim(QStringView(draft.rule.description)).isEmpty())
        return DraftRefusal{Field::description,
                            QStringLiteral("Give the rule a description: the rules list names "
                                           "it by that.")};
    // An empty pattern would compile and match any message, so the later checks would let it
    // through. Trimming serves this test only; the pattern is compiled as written.
    if (standardTrim(QStringView(draft.rule.regex)).isEmpty())
        return DraftRefusal{Field::pattern,
                            message.isEmpty()
                                ? QStringLiteral("Write a pattern for the rule to match.")
                                : QStringLiteral("Write a pattern, or select a part of the "
                                                 "message and mark it.")};
    // Compiled as the rules are, so the reason is the one the preview shows.
    const CompiledPattern compiled(draft.rule);
    // Must come before the match below, which dereferences the compiled expression.
    if (compiled.isBroken())
        return DraftRefusal{Field::pattern,
                            patternErrorText(compiled.brokenReason, compiled.brokenOffset)};
    // A search that gave up proves nothing either way, so only a plain miss refuses.
    if (!message.isEmpty()
        && compiled.compiled->match(message).status() == EcmaMatchStatus::noMatch)
        return DraftRefusal{Field::pattern,
                            QStringLiteral("The pattern matches nothing in the message, so the "
                                           "rule would not parse it.")};
    return std::nullopt;
}

QString patternErrorText(const QString &reason, qsizetype offset)
{
    // Offset 0 is a real position, so only a negative one drops the prefix.
    return offset >= 0 ? QStringLiteral("At %1: %2").arg(offset).arg(reason) : reason;
}

} // namespace korvis
