#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/types.h>

#include <vector>

namespace perch::test {

// The main application's log for one test: PERCH_SCAN_LOG names a fresh file while
// this lives, so every PerchScan started meanwhile (by the agent or by the test) writes there.
// Ends the processes started with this log in their environment when it goes.
class MainAppLog {
public:
    MainAppLog();
    ~MainAppLog();
    MainAppLog(const MainAppLog&) = delete;
    MainAppLog& operator=(const MainAppLog&) = delete;

    const QString& path() const { return mPath; }
    QStringList lines() const;
    // The pids of the "started pid=N" lines, in order.
    std::vector<pid_t> startedPids() const;
    // Waits until count processes have logged their start.
    bool waitForStarts(int count, int timeoutMs = 10000) const;
    // Waits until a line equal to line has been logged.
    bool waitForLine(const QString& line, int timeoutMs = 10000) const;

    // Ends every process that runs with this log in its environment (SIGTERM, then SIGKILL).
    void endAll() const;

private:
    QTemporaryDir mDir;
    QString mPath;
};

// Starts the program of the bundle at bundlePath as a child that is reaped in the background;
// answers its pid, or -1.
pid_t startBundleProgram(const QString& bundlePath);
// Sends SIGTERM to pid and waits up to timeoutMs for it to end; true when it ended.
bool endProcess(pid_t pid, int timeoutMs = 5000);
bool processRuns(pid_t pid);

} // namespace perch::test
