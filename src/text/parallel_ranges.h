#pragma once

#include <functional>

#include <QtGlobal>

namespace korvis {

// The number of threads that forEachRange runs for `threadCount`: itself, or one per processor
// core for 0.
int rangeThreads(int threadCount);

// Calls `work(thread, first, last)` for consecutive ranges that cover [0, count), none longer
// than `rangeSize`, on up to rangeThreads(threadCount) threads, the calling one included.
// `thread` numbers the thread that runs the range, from 0 (the calling one), so that a caller
// can keep state per thread. Ranges are handed out in order to whichever thread is free, so a
// thread that the machine slows down simply takes fewer of them. Returns once every range is
// done; an exception thrown by `work` stops the hand-out and reaches the caller.
void forEachRange(qsizetype count, qsizetype rangeSize, int threadCount,
                  const std::function<void(int thread, qsizetype first, qsizetype last)> &work);

} // namespace korvis
