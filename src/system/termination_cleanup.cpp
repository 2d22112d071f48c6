#include "system/termination_cleanup.h"

#include <QFile>

#include <array>
#include <atomic>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace korvis::TerminationCleanup {

namespace {

constexpr int slotCount = 64;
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

constexpr std::array<int, 3> terminatingSignals = {SIGINT, SIGTERM, SIGHUP};

// Only async-signal-safe calls: unlink, rmdir, signal, raise.
void removeAndEnd(int signalNumber)
{
    removeRegisteredPaths();
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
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

} // namespace korvis::TerminationCleanup
