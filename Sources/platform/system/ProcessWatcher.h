#pragma once

#include <QObject>

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>

class QSocketNotifier;
class QTimer;

namespace perch {

// Reports the end of given processes. A process is watched through a pidfd descriptor on the
// event loop, without polling; when no pidfd can be had for a process that still exists (out of
// descriptors, a kernel or sandbox without pidfd_open), through a check of /proc/PID on a slow
// timer that runs only while such a process is watched.
class ProcessWatcher : public QObject {
    Q_OBJECT

public:
    // The interval of the /proc check that stands in where no pidfd can be had.
    static constexpr std::chrono::milliseconds kCheckInterval{1000};

    explicit ProcessWatcher(std::chrono::milliseconds checkInterval = kCheckInterval,
                            QObject* parent = nullptr);

    // Starts watching pid. Answers false only when there is no such process (it has ended, or
    // pid is 0 or less); otherwise the process is watched and its end will be reported once.
    // Watching a pid twice watches it once.
    bool watch(pid_t pid);
    bool isWatching(pid_t pid) const;
    // Whether pid is watched by the /proc check, not by a pidfd.
    bool isCheckedOnTimer(pid_t pid) const { return mChecked.count(pid) != 0; }
    // How many /proc checks have run so far.
    std::uint64_t checks() const { return mChecks; }

signals:
    void processEnded(pid_t pid);

private:
    void checkProcesses();

    std::map<pid_t, QSocketNotifier*> mWatched;
    // Processes watched by the /proc check, with their start time once it could be read: a pid
    // that comes back with another start time belongs to a new process.
    std::map<pid_t, std::optional<unsigned long long>> mChecked;
    QTimer* mCheckTimer;
    std::uint64_t mChecks = 0;
};

} // namespace perch
