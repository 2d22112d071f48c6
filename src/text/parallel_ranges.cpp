#include "text/parallel_ranges.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <vector>

#include <QFuture>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

namespace korvis {

int rangeThreads(int threadCount)
{
    return threadCount > 0 ? threadCount : std::max(1, QThread::idealThreadCount());
}

void forEachRange(qsizetype count, qsizetype rangeSize, int threadCount,
                  const std::function<void(int thread, qsizetype first, qsizetype last)> &work)
{
    rangeSize = std::max<qsizetype>(rangeSize, 1);
    const qsizetype ranges = (count + rangeSize - 1) / rangeSize;
    const int threads = int(std::min<qsizetype>(rangeThreads(threadCount), ranges));
    if (threads <= 1) {
        for (qsizetype first = 0; first < count; first += rangeSize)
            work(0, first, std::min(count, first + rangeSize));
        return;
    }

    std::atomic<qsizetype> nextRange = 0;
    std::atomic<bool> failed = false;
    // One slot per thread, so that no thread waits for another to report its failure.
    std::vector<std::exception_ptr> failures(static_cast<std::size_t>(threads));
    const auto takeRanges = [&](int thread) {
        try {
            for (qsizetype range = nextRange++; range < ranges && !failed; range = nextRange++)
                work(thread, range * rangeSize, std::min(count, (range + 1) * rangeSize));
        } catch (...) {
            failures[std::size_t(thread)] = std::current_exception();
            failed = true;
        }
    };

    // The helpers come from the global pool; one that has not started by the time the caller
    // waits for it is run by the caller instead, so a busy pool costs time, never a deadlock.
    std::vector<QFuture<void>> helpers;
    helpers.reserve(std::size_t(threads - 1));
    for (int thread = 1; thread < threads; ++thread)
        helpers.push_back(QtConcurrent::run(takeRanges, thread));
    takeRanges(0);
    for (QFuture<void> &helper : helpers)
        helper.waitForFinished();
    for (const std::exception_ptr &failure : failures) {
        if (failure)
            std::rethrow_exception(failure);
    }
}

} // namespace korvis
