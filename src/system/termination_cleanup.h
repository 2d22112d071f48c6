#pragma once

#include <csignal>
#include <memory>
#include <vector>

#include <QString>
#include <QStringList>

namespace korvis {

// What a program leaves in the temporary folder must go with it, also when it is ended by
// SIGINT (Ctrl+C), SIGTERM (what `timeout`, systemd and logging out send) or SIGHUP (a closed
// terminal), which skip every destructor: a sample database, a session's private key.
namespace TerminationCleanup {

// Makes those three signals stop every registered child, remove every registered path, then
// end the process as the signal would have. Each program calls it once at start; a handler
// installed later for one of the signals (an orderly stop of its own) replaces it.
void installHandlers();

// Removes every registered path now, the latest first; what a signal does before the end, for
// a program that ends without running its destructors. Async-signal-safe.
void removeRegisteredPaths();

// Registers a temporary path to remove on such a signal for as long as the object lives.
// Paths registered later are removed first, so a folder registered before its files is empty
// by the time its turn comes. Registration is lost (and the path left) beyond 64 at a time.
class Registration
{
public:
    explicit Registration(const QString &path);
    ~Registration();
    Registration(const Registration &) = delete;
    Registration &operator=(const Registration &) = delete;

private:
    int m_slot;
};

// A temporary folder and the files the program writes into it, registered together.
class FolderRegistration
{
public:
    FolderRegistration(const QString &folder, const QStringList &fileNames);

private:
    std::vector<std::unique_ptr<Registration>> m_paths;
};

// A child process that writes into registered paths: on such a signal it is killed, and waited
// for, before the paths are removed. Register it as soon as it has started, and let the object
// go once it has been waited for, so that its number, free again, is never killed.
class ChildRegistration
{
public:
    explicit ChildRegistration(qint64 processId);
    ~ChildRegistration();
    ChildRegistration(const ChildRegistration &) = delete;
    ChildRegistration &operator=(const ChildRegistration &) = delete;

private:
    int m_slot;
};

// Holds such a signal off for as long as it lives, for work that must not be cut in half, such
// as the renames of files that belong together: the signals are blocked on this thread, and a
// handler that runs on another waits for every hold to end before it ends the process. Keep it
// short; it must not wait for anything that a signal would be needed to end.
class HoldOff
{
public:
    HoldOff();
    ~HoldOff();
    HoldOff(const HoldOff &) = delete;
    HoldOff &operator=(const HoldOff &) = delete;

private:
    sigset_t m_previousMask;
};

} // namespace TerminationCleanup

} // namespace korvis
