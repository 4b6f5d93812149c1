/*
 * Records each request in a public list and answers process queries from the same list that
 * watchProcess fills.
 */
#include "FakeLauncher.h"

namespace perch::test {

ApplicationLauncher::OpenResult FakeLauncher::openApplication(const QString& bundlePath) {
    opened << bundlePath;
    return openResult;
}

bool FakeLauncher::watchProcess(pid_t pid, const QString& applicationPath) {
    // A pid of 0 or below is recorded too, though refused; applicationProcesses leaves it out.
    watched.append({pid, applicationPath});
    return pid > 0;
}

QList<pid_t> FakeLauncher::applicationProcesses(const QString& applicationPath) const {
    QList<pid_t> pids;
    for (const auto& [pid, path] : watched)
        if (path == applicationPath && pid > 0)
            pids << pid;
    return pids;
}

} // namespace perch::test
