#pragma once

#include <QtGlobal>

#include <functional>

namespace korvis {

// Calls `work(first, last)` for consecutive ranges that cover [0, count), none longer than
// `rangeSize`, on up to `threadCount` threads, the calling one included (0: one per processor
// core). Ranges are handed out in order to whichever thread is free, so a thread that the
// machine slows down simply takes fewer of them. Returns once every range is done; an
// exception thrown by `work` stops the hand-out and reaches the caller.
void forEachRange(qsizetype count, qsizetype rangeSize, int threadCount,
                  const std::function<void(qsizetype first, qsizetype last)> &work);

} // namespace korvis
