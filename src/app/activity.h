#pragma once

#include <variant>

#include <QString>

namespace korvis {

struct IdleActivity
{};
struct ScanningActivity
{
    QString source; // as sourceName() names what is read
};
struct ParsingActivity
{
    qsizetype count = 0;
};
struct ReadyActivity
{};
struct ExportingActivity
{
    qsizetype done = 0;
    qsizetype total = 0;
};
struct NeedsAccessActivity
{};
struct FailedActivity
{
    QString message;
    // The scan found no chat.db where the user's Mac keeps it.
    bool chatDbMissing = false;
};

// What the model is doing, or how its last operation ended: exactly one at a time.
using Activity = std::variant<IdleActivity, ScanningActivity, ParsingActivity, ReadyActivity,
                              ExportingActivity, NeedsAccessActivity, FailedActivity>;

// Scanning, parsing and exporting: while busy, the views offer no load, export or send.
inline bool isBusy(const Activity &activity)
{
    return std::holds_alternative<ScanningActivity>(activity)
           || std::holds_alternative<ParsingActivity>(activity)
           || std::holds_alternative<ExportingActivity>(activity);
}

} // namespace korvis
