#pragma once

#include <QString>
#include <QtGlobal>

namespace korvis {

// One candidate message handed from the database scan to the parser: plain values only, so it
// crosses between worker threads by copy.
struct RawRecord
{
    qint64 rowId = 0;
    QString sender; // as stored
    QString text;   // never empty, untrimmed
    qint64 receivedMs = 0;
};

} // namespace korvis
