#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include <sys/types.h>

namespace perch {

// What the agent's parts ask of the desktop about applications: start one, count a process as
// one's, and list those that run. The workspace answers for the real desktop; tests stand in
// with a fake (Tests/support) that starts nothing.
class ApplicationLauncher {
public:
    virtual ~ApplicationLauncher() = default;

    enum class OpenResult { Started, AlreadyRunning, Failed };
    // Starts the bundle's program (Workspace.h says how); AlreadyRunning when it runs already,
    // Failed when it cannot be started.
    virtual OpenResult openApplication(const QString& bundlePath) = 0;
    // Counts pid as a process of the application at applicationPath, whose end is then reported
    // once its last counted process has ended; false when pid has ended already.
    virtual bool watchProcess(pid_t pid, const QString& applicationPath) = 0;
    // The processes counted for the application at applicationPath that have not yet ended.
    virtual QList<pid_t> applicationProcesses(const QString& applicationPath) const = 0;
    // One entry per running application (Workspace's keys).
    virtual QList<QVariantMap> launchedApplications() const = 0;

protected:
    ApplicationLauncher() = default;
    ApplicationLauncher(const ApplicationLauncher&) = default;
    ApplicationLauncher& operator=(const ApplicationLauncher&) = default;
};

} // namespace perch
