#include <chrono>
#include <csignal>
#include <thread>

#include <gtest/gtest.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>

#include "system/termination_cleanup.h"

using namespace korvis;
using namespace Qt::StringLiterals;

namespace {

// What the renames of a file pair stand for: a step that takes a while, then its mark.
void heldStep(const QString &mark, int signalNumber)
{
    const TerminationCleanup::HoldOff hold;
    ::kill(::getpid(), signalNumber);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    QFile file(mark);
    if (!file.open(QIODevice::WriteOnly))
        std::_Exit(3);
}

} // namespace

// A signal that arrives while a hold lives ends the process once the hold is over, wherever it
// is delivered: to the holding thread (the only one there is), or to another, whose handler
// must then wait. Registered paths still go.
TEST(HoldOff, ASignalWaitsForTheHeldStepAndThenEndsTheProcess)
{
    const struct
    {
        const char *name;
        bool onAnotherThread;
    } cases[] = {{"held on the only thread", false}, {"held on a second thread", true}};
    for (const auto &testCase : cases) {
        for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
            SCOPED_TRACE(testCase.name);
            SCOPED_TRACE(signalNumber);
            const QTemporaryDir folder;
            const QString mark = folder.filePath(u"mark"_s);
            const QString temporary = folder.filePath(u"part.tmp"_s);
            EXPECT_EXIT(
                {
                    TerminationCleanup::installHandlers();
                    QFile part(temporary);
                    if (!part.open(QIODevice::WriteOnly))
                        std::_Exit(3);
                    const TerminationCleanup::Registration cleanup(temporary);
                    if (testCase.onAnotherThread)
                        std::thread(heldStep, mark, signalNumber).join();
                    else
                        heldStep(mark, signalNumber);
                    std::this_thread::sleep_for(std::chrono::seconds(10));
                    std::_Exit(0);
                },
                ::testing::KilledBySignal(signalNumber), "");
            EXPECT_TRUE(QFile::exists(mark));
            EXPECT_FALSE(QFile::exists(temporary));
        }
    }
}
