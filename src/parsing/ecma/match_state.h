#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <QtGlobal>

#include "parsing/ecma/capture_records.h"
#include "parsing/ecma/match_plan.h"
#include "parsing/ecma/regex.h"

namespace korvis::ecma {

// The engine's capture offsets as a callout or a finished match sees them.
struct EngineCaptures
{
    const std::size_t *offsets = nullptr; // start, end pairs
    std::uint32_t top = 0;                // groups at or above this are unset
};

// The ECMAScript side of one match in progress: answers the callouts of a translated pattern
// and reads the ECMAScript captures back from the engine's groups.
class MatchState
{
public:
    MatchState(const MatchPlan &plan, const char16_t *subject, CaptureRecords &records);

    // The value a PCRE2 callout returns: 0 to go on, 1 to fail at this point.
    int onCallout(std::size_t patternPosition, EngineCaptures captures,
                  std::size_t currentPosition);

    // Start and end pairs for group 0 and every ECMAScript group, -1 for unset groups.
    void readCaptures(EngineCaptures captures, CaptureOffsets &offsets) const;

private:
    static constexpr int maximumKeyLength = 64;

    bool isSet(EngineCaptures captures, int group) const;
    bool isValid(EngineCaptures captures, int group) const;
    int keyFor(EngineCaptures captures, int group, std::size_t *key) const;
    bool resolve(EngineCaptures captures, int jsGroup, std::size_t &start, std::size_t &end) const;
    int backReferenceStep(const CalloutSite &site, EngineCaptures captures,
                          std::size_t currentPosition, bool atEnd) const;

    const MatchPlan &m_plan;
    const char16_t *m_subject;
    CaptureRecords &m_records;
};

} // namespace korvis::ecma
