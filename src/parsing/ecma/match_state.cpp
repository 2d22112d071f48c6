/*
 * Answers the callouts PCRE2 makes during a match and turns the engine's groups into ECMAScript
 * captures. onCallout finds the site by its pattern position, then stores a record, fails an empty
 * iteration or checks a back-reference. Back-references and readCaptures both go through resolve,
 * which asks isValid whether a group's value belongs to the current iteration. That answer rests
 * on records stored earlier in the same match, so the record callouts must run before any lookup
 * that depends on them.
 */
#include "parsing/ecma/match_state.h"

#include <algorithm>

#include "parsing/ecma/case_folding.h"

namespace korvis::ecma {

namespace {

// All bits set: the value PCRE2 gives the offsets of an unset group (PCRE2_UNSET).
constexpr std::size_t unsetOffset = ~std::size_t(0);

} // namespace

MatchState::MatchState(const MatchPlan &plan, const char16_t *subject, CaptureRecords &records)
    : m_plan(plan)
    , m_subject(subject)
    , m_records(records)
{}

bool MatchState::isSet(EngineCaptures captures, int group) const
{
    // The bound is tested first so that offsets are not read at or above top; a negative group
    // becomes a huge unsigned number and fails the same test.
    return std::uint32_t(group) < captures.top
           && captures.offsets[2 * std::size_t(group)] != unsetOffset;
}

// Writes group, start, end, then the marker position of each enclosing scope, innermost first.
// Group 5 at 3..4 in one scope entered at 3 gives {5, 3, 4, 3}. The array must have room for
// maximumKeyLength entries.
int MatchState::keyFor(EngineCaptures captures, int group, std::size_t *key) const
{
    int length = 0;
    key[length++] = std::size_t(group);
    key[length++] = captures.offsets[2 * std::size_t(group)];
    key[length++] = captures.offsets[2 * std::size_t(group) + 1];
    for (int scope = m_plan.groupScope[std::size_t(group)]; scope >= 0 && length < maximumKeyLength;
         scope = m_plan.scopes[std::size_t(scope)].parent) {
        const int marker = m_plan.scopes[std::size_t(scope)].marker;
        key[length++] =
            isSet(captures, marker) ? captures.offsets[2 * std::size_t(marker)] : unsetOffset;
    }
    return length;
}

bool MatchState::isValid(EngineCaptures captures, int group) const
{
    if (!isSet(captures, group))
        return false;
    int loop = m_plan.groupScope[std::size_t(group)];
    // Look-ahead scopes have no validity of their own to check here; their markers still count
    // through the key.
    while (loop >= 0 && !m_plan.scopes[std::size_t(loop)].loop)
        loop = m_plan.scopes[std::size_t(loop)].parent;
    if (loop < 0)
        return true;
    // A value inside a stale iteration is stale too, so the repetition's marker is checked
    // outwards, level by level.
    if (!isValid(captures, m_plan.scopes[std::size_t(loop)].marker))
        return false;
    std::size_t key[maximumKeyLength];
    const int length = keyFor(captures, group, key);
    return m_records.contains(std::span<const std::size_t>(key, std::size_t(length)));
}

bool MatchState::resolve(EngineCaptures captures, int jsGroup, std::size_t &start,
                         std::size_t &end) const
{
    for (const GroupInstance &instance : m_plan.instances[std::size_t(jsGroup)]) {
        bool chosen = true;
        for (const Condition &condition : instance.conditions) {
            if (isValid(captures, condition.group) != condition.expectValid) {
                chosen = false;
                break;
            }
        }
        if (!chosen)
            continue;
        // The first instance whose conditions all hold is the copy that ran last. If it is not
        // valid the group is unset, and later instances are not tried.
        if (!isValid(captures, instance.group))
            return false;
        start = captures.offsets[2 * std::size_t(instance.group)];
        end = captures.offsets[2 * std::size_t(instance.group) + 1];
        return true;
    }
    return false;
}

int MatchState::backReferenceStep(const CalloutSite &site, EngineCaptures captures,
                                  std::size_t currentPosition, bool atEnd) const
{
    std::size_t groupStart = 0;
    std::size_t groupEnd = 0;
    // An unset group counts as length 0, so a reference to it matches the empty text.
    const std::size_t length =
        resolve(captures, site.jsGroup, groupStart, groupEnd) ? groupEnd - groupStart : 0;
    const std::size_t referenceStart = captures.offsets[2 * std::size_t(site.group)];
    const std::size_t consumed = currentPosition - referenceStart;
    if (atEnd)
        return consumed == length ? 0 : 1;
    // With nothing consumed, the index below would point before the group's first unit.
    if (consumed == 0 || consumed > length)
        return 1;
    // For a group at 0..3 and a reference begun at 3, position 5 means 2 units consumed:
    // subject[1] is compared with subject[4].
    const char16_t wanted = m_subject[groupStart + consumed - 1];
    const char16_t seen = m_subject[currentPosition - 1];
    if (wanted == seen)
        return 0;
    return m_plan.ignoreCase && canonicalize(wanted) == canonicalize(seen) ? 0 : 1;
}

int MatchState::onCallout(std::size_t patternPosition, EngineCaptures captures,
                          std::size_t currentPosition)
{
    const CalloutSite *site = m_plan.findCallout(patternPosition);
    if (!site)
        return 0;
    switch (site->kind) {
    case CalloutKind::recordCapture: {
        if (!isSet(captures, site->group))
            return 0;
        std::size_t key[maximumKeyLength];
        const int length = keyFor(captures, site->group, key);
        // Records are only added here. One left by an abandoned path counts later only if value
        // and markers are all the same again.
        m_records.insert(std::span<const std::size_t>(key, std::size_t(length)));
        return 0;
    }
    case CalloutKind::rejectEmptyIteration:
        return isSet(captures, site->group)
                       && captures.offsets[2 * std::size_t(site->group)] == currentPosition
                   ? 1
                   : 0;
    case CalloutKind::backReferenceStep:
        return backReferenceStep(*site, captures, currentPosition, false);
    case CalloutKind::backReferenceEnd:
        return backReferenceStep(*site, captures, currentPosition, true);
    }
    return 0;
}

void MatchState::readCaptures(EngineCaptures captures, CaptureOffsets &offsets) const
{
    offsets.resize(2 * (qsizetype(m_plan.captureCount) + 1));
    // Groups skipped by the loop below keep this -1.
    std::fill(offsets.begin(), offsets.end(), -1);
    offsets[0] = qsizetype(captures.offsets[0]);
    offsets[1] = qsizetype(captures.offsets[1]);
    for (int group = 1; group <= m_plan.captureCount; ++group) {
        std::size_t start = 0;
        std::size_t end = 0;
        if (m_plan.direct) {
            if (!isSet(captures, group))
                continue;
            start = captures.offsets[2 * std::size_t(group)];
            end = captures.offsets[2 * std::size_t(group) + 1];
        } else if (!resolve(captures, group, start, end)) {
            continue;
        }
        offsets[2 * std::size_t(group)] = qsizetype(start);
        offsets[2 * std::size_t(group) + 1] = qsizetype(end);
    }
}

} // namespace korvis::ecma
