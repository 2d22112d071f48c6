#pragma once

#include <optional>

#include <nlohmann/json.hpp>

#include <QString>

namespace korvis {

// "Imported 12 transaction(s). Skipped 3 already in Korvis. 10 arrived categorized, 2 put in
// the account you usually use." — the phone's posted result in the user's words. The phone is
// a peer: any key may be missing, null or of another type.
QString transferResultText(const std::optional<nlohmann::json> &result);

// "Phone imported 12, skipped 3 duplicate(s)." for the activity log.
QString transferResultLogLine(const std::optional<nlohmann::json> &result);

} // namespace korvis
