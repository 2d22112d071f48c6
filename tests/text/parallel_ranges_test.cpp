/*
 * Checks that forEachRange visits each index exactly once, in ranges no longer than asked for, and
 * passes an exception from a range on to its caller. The callback may run on several threads at
 * once, so it records into atomics, and the expectations are checked after the call has returned.
 */
#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "text/parallel_ranges.h"

using namespace korvis;

TEST(ParallelRanges, CoversEveryIndexOnceInRangesOfTheGivenSize)
{
    const struct
    {
        qsizetype count;
        qsizetype rangeSize;
        int threads;
    } cases[] = {
        {0, 4, 2}, {1, 4, 2}, {4, 4, 2}, {5, 4, 2}, {1000, 7, 2}, {1000, 7, 1}, {1000, 0, 3},
    };
    for (const auto &testCase : cases) {
        std::vector<std::atomic<int>> visits(std::size_t(testCase.count));
        std::atomic<bool> rangeTooLong = false;
        std::atomic<bool> threadOutOfRange = false;
        forEachRange(testCase.count, testCase.rangeSize, testCase.threads,
                     [&](int thread, qsizetype first, qsizetype last) {
                         // This is an upper bound because a range may be shorter: 5 indexes cannot
                         // fill ranges of 4. A requested size of 0 is held to one index per range.
                         if (last - first > std::max<qsizetype>(testCase.rangeSize, 1))
                             rangeTooLong = true;
                         if (thread < 0 || thread >= rangeThreads(testCase.threads))
                             threadOutOfRange = true;
                         for (qsizetype index = first; index < last; ++index)
                             ++visits[std::size_t(index)];
                     });
        EXPECT_FALSE(rangeTooLong) << testCase.count << " in ranges of " << testCase.rangeSize;
        EXPECT_FALSE(threadOutOfRange) << testCase.count << " on " << testCase.threads;
        for (qsizetype index = 0; index < testCase.count; ++index)
            ASSERT_EQ(visits[std::size_t(index)], 1) << testCase.count << " at " << index;
    }
}

TEST(ParallelRanges, AFailureInAnyRangeReachesTheCaller)
{
    for (const int threads : {1, 2, 4}) {
        EXPECT_THROW(forEachRange(100, 10, threads,
                                  [](int, qsizetype first, qsizetype) {
                                      // Ranges of 10 over 100 indexes include one that starts at
                                      // 50, so a single range throws while the others end
                                      // normally.
                                      if (first == 50)
                                          throw std::runtime_error("range 50");
                                  }),
                     std::runtime_error)
            << threads << " threads";
    }
}
