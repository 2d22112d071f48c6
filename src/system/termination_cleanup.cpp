#include "system/termination_cleanup.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>

namespace korvis::TerminationCleanup {

namespace {

constexpr int slotCount = 64;
constexpr int childSlotCount = 8;
constexpr std::size_t longestPath = 4096;

// Written by the program's threads, read by a signal handler: each slot is published through
// its atomic order number once its path is in place, and withdrawn before it is reused.
struct Slot
{
    std::atomic<bool> taken = false;
    std::atomic<quint64> order = 0; // 0 while the path is not (or no longer) to be removed
    std::array<char, longestPath> path = {};
};

std::array<Slot, slotCount> pendingPaths;
std::atomic<quint64> nextOrder = 1;

std::array<std::atomic<pid_t>, childSlotCount> runningChildren = {};

// A handler that has begun to end the process sets `ending` before it looks at `holds`, and a
// hold counts itself in before it looks at `ending`: of the two, at least one sees the other.
std::atomic<int> holds = 0;
std::atomic<bool> ending = false;

constexpr std::array<int, 3> terminatingSignals = {SIGINT, SIGTERM, SIGHUP};

void pauseBriefly()
{
    const timespec millisecond{0, 1'000'000};
    ::nanosleep(&millisecond, nullptr);
}

// A child still writing into a registered folder would put its files back after their removal.
void stopRegisteredChildren()
{
    for (std::atomic<pid_t> &child : runningChildren) {
        const pid_t pid = child.exchange(0);
        if (pid <= 0)
            continue;
        ::kill(pid, SIGKILL);
#ifdef __WALL
        // Qt may start its children with a clone whose exit is reported by no SIGCHLD.
        while (::waitpid(pid, nullptr, __WALL) < 0 && errno == EINTR) {
        }
#else
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
#endif
    }
}

// Only async-signal-safe calls: nanosleep, kill, waitpid, unlink, rmdir, signal, raise.
void removeAndEnd(int signalNumber)
{
    const int savedErrno = errno;
    ending.store(true);
    while (holds.load() > 0)
        pauseBriefly();
    stopRegisteredChildren();
    removeRegisteredPaths();
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
    errno = savedErrno;
}

sigset_t terminatingSignalSet()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int signalNumber : terminatingSignals)
        sigaddset(&set, signalNumber);
    return set;
}

} // namespace

void removeRegisteredPaths()
{
    for (;;) {
        Slot *latest = nullptr;
        quint64 latestOrder = 0;
        for (Slot &slot : pendingPaths) {
            const quint64 order = slot.order.load();
            if (order > latestOrder) {
                latest = &slot;
                latestOrder = order;
            }
        }
        if (!latest)
            break;
        latest->order.store(0);
        if (::unlink(latest->path.data()) != 0)
            ::rmdir(latest->path.data());
    }
}

void installHandlers()
{
    for (const int signalNumber : terminatingSignals) {
        // A signal that the caller's parent chose to ignore (nohup) stays ignored.
        if (std::signal(signalNumber, removeAndEnd) == SIG_IGN)
            std::signal(signalNumber, SIG_IGN);
    }
}

Registration::Registration(const QString &path)
    : m_slot(-1)
{
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty() || std::size_t(name.size()) >= longestPath)
        return;
    for (int index = 0; index < slotCount; ++index) {
        bool expected = false;
        if (!pendingPaths[index].taken.compare_exchange_strong(expected, true))
            continue;
        std::memcpy(pendingPaths[index].path.data(), name.constData(),
                    std::size_t(name.size()) + 1);
        pendingPaths[index].order.store(nextOrder++);
        m_slot = index;
        return;
    }
}

Registration::~Registration()
{
    if (m_slot < 0)
        return;
    pendingPaths[m_slot].order.store(0);
    pendingPaths[m_slot].taken.store(false);
}

FolderRegistration::FolderRegistration(const QString &folder, const QStringList &fileNames)
{
    m_paths.push_back(std::make_unique<Registration>(folder));
    for (const QString &name : fileNames)
        m_paths.push_back(std::make_unique<Registration>(folder + u'/' + name));
}

ChildRegistration::ChildRegistration(qint64 processId)
    : m_slot(-1)
{
    if (processId <= 0)
        return;
    for (int index = 0; index < childSlotCount; ++index) {
        pid_t expected = 0;
        if (runningChildren[index].compare_exchange_strong(expected, pid_t(processId))) {
            m_slot = index;
            return;
        }
    }
}

ChildRegistration::~ChildRegistration()
{
    if (m_slot >= 0)
        runningChildren[m_slot].store(0);
}

HoldOff::HoldOff()
{
    const sigset_t blocked = terminatingSignalSet();
    pthread_sigmask(SIG_BLOCK, &blocked, &m_previousMask);
    holds.fetch_add(1);
    if (!ending.load())
        return;
    // The process is already being ended on another thread, which waits for no one that
    // arrives now: nothing may start that it could cut in half.
    holds.fetch_sub(1);
    for (;;)
        pauseBriefly();
}

HoldOff::~HoldOff()
{
    holds.fetch_sub(1);
    pthread_sigmask(SIG_SETMASK, &m_previousMask, nullptr);
}

} // namespace korvis::TerminationCleanup
