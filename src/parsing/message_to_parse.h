#pragma once

#include <QString>
#include <QtGlobal>

namespace korvis {

// One message as the parse stage takes it, whatever source it was read from: plain values
// only, so it crosses between worker threads by copy.
struct MessageToParse
{
    qint64 rowId = 0;
    QString sender; // as stored
    QString text;   // never empty, untrimmed
    qint64 receivedMs = 0;
};

} // namespace korvis
