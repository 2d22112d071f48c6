/*
 * Finds what a callout has to do from its position in the engine pattern, by binary search over
 * the sorted `callouts`.
 */
#include "parsing/ecma/match_plan.h"

#include <algorithm>

namespace korvis::ecma {

const CalloutSite *MatchPlan::findCallout(std::size_t patternPosition) const
{
    const auto found = std::lower_bound(callouts.begin(), callouts.end(), patternPosition,
                                        [](const CalloutSite &site, std::size_t position) {
                                            return site.patternPosition < position;
                                        });
    // The search may stop at a later site.
    if (found == callouts.end() || found->patternPosition != patternPosition)
        return nullptr;
    return &*found;
}

} // namespace korvis::ecma
