#pragma once

#include <QObject>

#include <sys/types.h>

#include <map>

class QSocketNotifier;

namespace perch {

// Reports the end of given processes through pidfd descriptors on the event loop, without
// polling.
class ProcessWatcher : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Starts watching pid; answers false when it cannot be watched (already ended, or no pidfd).
    // Watching a pid twice watches it once.
    bool watch(pid_t pid);
    bool isWatching(pid_t pid) const { return mWatched.count(pid) != 0; }

signals:
    void processEnded(pid_t pid);

private:
    std::map<pid_t, QSocketNotifier*> mWatched;
};

} // namespace perch
