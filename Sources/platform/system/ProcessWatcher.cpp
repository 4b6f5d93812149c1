/*
 * Watches processes in one of two ways and reports each end through processEnded. watch() prefers
 * a pidfd, whose notifier fires once the process ends; failing that, it records the pid in
 * mChecked, and a timer compares /proc readings with the stored start time. Both ways forget the
 * pid before emitting, so a receiver may call watch() for the same number again.
 */
#include "platform/system/ProcessWatcher.h"

#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace perch {
namespace {

// What /proc tells of a process.
struct ProcState {
    enum Kind { Alive, Gone, Unknown } kind;
    unsigned long long startTime = 0;
};

// Reads /proc/PID/stat: Gone when the process no longer exists or is a zombie, Unknown when it
// cannot be read now (out of descriptors, say).
ProcState readProcState(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {errno == ENOENT || errno == ESRCH ? ProcState::Gone : ProcState::Unknown};
    char text[1024];
    const ssize_t length = ::read(fd, text, sizeof text - 1);
    // Saved because close() may overwrite errno before it is examined.
    const int readError = errno;
    ::close(fd);
    // The process can end between open and read, which shows up as an empty read or ESRCH.
    if (length <= 0)
        return {length == 0 || readError == ESRCH ? ProcState::Gone : ProcState::Unknown};
    text[length] = '\0';
    // "PID (COMM) STATE ..." where COMM may hold anything: the fields follow the last ')'.
    const char* fields = std::strrchr(text, ')');
    if (!fields || fields[1] != ' ' || fields[2] == '\0')
        return {ProcState::Unknown};
    const char state = fields[2];
    if (state == 'Z' || state == 'X')
        return {ProcState::Gone};
    // The start time is field 22; the state is field 3.
    const char* field = fields + 2;
    // Each pass steps past one space: 19 passes lead from field 3 to the first digit of field 22.
    for (int number = 3; number < 22 && field; ++number) {
        field = std::strchr(field, ' ');
        if (field)
            ++field;
    }
    if (!field)
        return {ProcState::Unknown};
    return {ProcState::Alive, std::strtoull(field, nullptr, 10)};
}

} // namespace

ProcessWatcher::ProcessWatcher(std::chrono::milliseconds checkInterval, QObject* parent)
    : QObject(parent), mCheckTimer(new QTimer(this)) {
    mCheckTimer->setInterval(checkInterval);
    connect(mCheckTimer, &QTimer::timeout, this, &ProcessWatcher::checkProcesses);
}

bool ProcessWatcher::isWatching(pid_t pid) const {
    return mWatched.count(pid) != 0 || mChecked.count(pid) != 0;
}

bool ProcessWatcher::watch(pid_t pid) {
    if (pid <= 0)
        return false;
    if (isWatching(pid))
        return true;
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) {
        // Only "no such process" means it has ended; any other failure leaves it running.
        if (errno == ESRCH)
            return false;
        const ProcState state = readProcState(pid);
        if (state.kind == ProcState::Gone)
            return false;
        // An unreadable start time is stored as nullopt, and the first check that can read it
        // fills it in.
        mChecked.emplace(pid, state.kind == ProcState::Alive
                                  ? std::optional<unsigned long long>(state.startTime)
                                  : std::nullopt);
        mCheckTimer->start();
        return true;
    }
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    mWatched.emplace(pid, notifier);
    connect(notifier, &QSocketNotifier::activated, this, [this, pid, notifier, fd] {
        // Disabled before the descriptor is closed, so the event loop no longer polls a number the
        // system may hand out again. Deletion is deferred because the notifier is still emitting
        // the signal being handled.
        notifier->setEnabled(false);
        notifier->deleteLater();
        ::close(fd);
        mWatched.erase(pid);
        emit processEnded(pid);
    });
    return true;
}

void ProcessWatcher::checkProcesses() {
    ++mChecks;
    // Collected first, because erasing inside the loop would invalidate its iterator, and a
    // receiver that calls watch() could change the map during the walk.
    std::vector<pid_t> ended;
    for (auto& [pid, startTime] : mChecked) {
        const ProcState state = readProcState(pid);
        // A failed reading proves nothing, so the pid stays watched until the next tick.
        if (state.kind == ProcState::Unknown)
            continue;
        // A stored start time of 500 against a reading of 900 means the pid was reused, so the
        // watched process has ended.
        if (state.kind == ProcState::Gone || (startTime && *startTime != state.startTime))
            ended.push_back(pid);
        else
            startTime = state.startTime;
    }
    for (pid_t pid : ended)
        mChecked.erase(pid);
    // Stopped before the signals go out, so a watch() made by a receiver can start the timer again
    // and leave it running.
    if (mChecked.empty())
        mCheckTimer->stop();
    for (pid_t pid : ended)
        emit processEnded(pid);
}

} // namespace perch
