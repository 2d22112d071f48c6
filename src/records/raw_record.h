#pragma once

#include <QString>
#include <QtGlobal>

#include "text/apple_epoch.h"
#include "text/compact_optional.h"

namespace korvis {

// One candidate message handed from the scan of a database to the parse, whatever source it
// was read from: plain values only, so it crosses between worker threads by copy, and a load's
// million of them go on from the scan's list without being copied into another.
struct RawRecord
{
    qint64 rowId = 0;
    QString sender; // as stored
    QString text;   // never empty, untrimmed
    // Milliseconds since the Unix epoch; none when the database gives no date.
    OptionalMilliseconds receivedMs;

    // The time a message without a date takes: the start of the Messages epoch, which the
    // import files and the bundle have always carried for it (the phone needs a number).
    qint64 timeMs() const { return receivedMs.value_or(appleEpochOffsetMs); }
};

} // namespace korvis
