#pragma once

#include <nlohmann/json.hpp>

namespace korvis {

// nlohmann's parser keeps its own stack, but copying or printing a value recurses once per
// level: JSON from outside that nests deeper than this is refused rather than risk the stack.
// Real documents nest three levels at most.
inline constexpr int maximumJsonDepth = 64;

// A parser callback that keeps nothing nested deeper than maximumJsonDepth and sets `tooDeep`
// when it meets such a value. `tooDeep` must outlive the parse.
inline nlohmann::json::parser_callback_t depthLimit(bool &tooDeep)
{
    return [&tooDeep](int depth, nlohmann::json::parse_event_t, nlohmann::json &) {
        if (depth <= maximumJsonDepth)
            return true;
        tooDeep = true;
        return false;
    };
}

} // namespace korvis
