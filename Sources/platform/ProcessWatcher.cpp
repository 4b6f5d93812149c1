/*
 * Turns a process's end into processEnded: its pidfd becomes readable on exit, which fires a
 * QSocketNotifier on the event loop.
 */
#include "ProcessWatcher.h"

#include <QSocketNotifier>

#include <sys/syscall.h>
#include <unistd.h>

namespace perch {

bool ProcessWatcher::watch(pid_t pid) {
    if (pid <= 0)
        return false;
    if (isWatching(pid))
        return true;
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0)
        return false;
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    mWatched.emplace(pid, notifier);
    connect(notifier, &QSocketNotifier::activated, this, [this, pid, notifier, fd] {
        notifier->setEnabled(false);
        // Deletion waits because this runs inside the notifier's own signal.
        notifier->deleteLater();
        ::close(fd);
        mWatched.erase(pid);
        // Emitted after the erase, so slots find isWatching(pid) false.
        emit processEnded(pid);
    });
    return true;
}

} // namespace perch
