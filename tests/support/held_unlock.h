#pragma once

#include <atomic>
#include <chrono>
#include <memory>

#include <QByteArray>
#include <QDeadlineTimer>
#include <QThread>

#include "app/backup_opening.h"

namespace korvis::testing {

// An unlock that stands where the real one spends seconds deriving keys: it reports `share`
// done and holds there until its report is refused, as the real one is stopped, and then fails
// as a stopped unlock does. What it saw is read from the test's thread.
class HeldUnlock
{
public:
    explicit HeldUnlock(double share = 0.42)
        : m_share(share)
    {}

    BackupOpening::Unlock function() const
    {
        return [state = m_state, share = m_share](const backup::DeviceBackup &, const QByteArray &,
                                                  const backup::UnlockProgress &progress)
                   -> std::shared_ptr<const backup::BackupKeys> {
            ++state->started;
            // A test that never stops it fails rather than hangs.
            const QDeadlineTimer deadline(std::chrono::seconds(20));
            while (progress(share)) {
                if (deadline.hasExpired())
                    throw backup::BackupException(backup::BackupErrorKind::damaged,
                                                  QStringLiteral("The held unlock was never "
                                                                 "stopped."));
                QThread::msleep(2);
            }
            ++state->stopped;
            throw backup::BackupException(backup::BackupErrorKind::cancelled, QString());
        };
    }

    // How many unlocks began, and how many of them were stopped.
    int started() const { return m_state->started; }
    int stopped() const { return m_state->stopped; }

    // Waits, without the event loop, until `count` unlocks were stopped; false when `timeout`
    // passed first.
    bool stopsWithin(std::chrono::milliseconds timeout, int count = 1) const
    {
        const QDeadlineTimer deadline(timeout);
        while (m_state->stopped < count) {
            if (deadline.hasExpired())
                return false;
            QThread::msleep(2);
        }
        return true;
    }

private:
    struct State
    {
        std::atomic<int> started = 0;
        std::atomic<int> stopped = 0;
    };

    std::shared_ptr<State> m_state = std::make_shared<State>();
    double m_share;
};

} // namespace korvis::testing
