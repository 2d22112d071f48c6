#include <chrono>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>

#include "../support/held_unlock.h"
#include "../support/test_application.h"
#include "app/backup_opening.h"

using namespace korvis;
using namespace korvis::testing;
using namespace Qt::StringLiterals;
using backup::DeviceBackup;

namespace {

// An encrypted backup as a listing describes it. The opening unlocks it before it reads any of
// its files, and the unlocks here never let it get that far.
DeviceBackup encryptedBackup()
{
    DeviceBackup backup;
    backup.folder = u"/nowhere/00008120-000B"_s;
    backup.id = u"00008120-000B"_s;
    backup.deviceName = u"Work iPhone"_s;
    backup.encrypted = true;
    backup.complete = true;
    return backup;
}

// Runs the event loop until `condition` holds; false when it did not within `timeout`.
bool eventually(const std::function<bool()> &condition,
                std::chrono::milliseconds timeout = std::chrono::seconds(10))
{
    const QDeadlineTimer deadline(timeout);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

} // namespace

// However an unlock under way is given up, its worker stops at its next report instead of
// deriving keys for nobody, and nothing it ends with reaches the event loop.
TEST(BackupOpening, AnUnlockGivenUpStopsItsWorkerAndReportsNothing)
{
    ensureApplication();
    enum class GiveUp { cancel, startAgain, destroy };
    const struct
    {
        const char *name;
        GiveUp giveUp;
    } cases[] = {
        {"cancelled", GiveUp::cancel},
        {"superseded by a second start", GiveUp::startAgain},
        {"its opening destroyed", GiveUp::destroy},
    };
    const auto givesUp = [](GiveUp giveUp) {
        const HeldUnlock held(0.42);
        auto opening = std::make_unique<BackupOpening>(held.function());
        int reports = 0;
        QObject::connect(opening.get(), &BackupOpening::opened, [&] { ++reports; });
        QObject::connect(opening.get(), &BackupOpening::failed, [&] { ++reports; });

        opening->start(encryptedBackup(), QByteArrayLiteral("correct horse"));
        EXPECT_EQ(opening->step(), BackupOpening::Step::unlocking);
        ASSERT_TRUE(eventually([&] { return opening->unlocked() == 0.42; }))
            << "the share done reaches the event loop";

        switch (giveUp) {
        case GiveUp::cancel:
            opening->cancel();
            EXPECT_EQ(opening->step(), BackupOpening::Step::idle);
            break;
        case GiveUp::startAgain:
            opening->start(encryptedBackup(), QByteArrayLiteral("correct horse"));
            EXPECT_EQ(opening->step(), BackupOpening::Step::unlocking);
            break;
        case GiveUp::destroy:
            opening.reset();
            break;
        }
        EXPECT_TRUE(held.stopsWithin(std::chrono::seconds(5)));
        if (giveUp == GiveUp::startAgain) {
            // Its worker may not have begun yet when the first one stops.
            EXPECT_TRUE(eventually([&] { return held.started() == 2; }))
                << "the second start unlocks";
            EXPECT_TRUE(opening->isRunning()) << "the second start goes on";
            opening->cancel();
            EXPECT_TRUE(held.stopsWithin(std::chrono::seconds(5), 2));
        }
        // The stopped workers' ends, queued for the event loop, are dropped there.
        eventually([] { return false; }, std::chrono::milliseconds(100));
        EXPECT_EQ(reports, 0);
        if (opening) {
            EXPECT_FALSE(opening->isRunning());
        }
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        givesUp(testCase.giveUp);
    }
}
