/*
 * Lists the running applications, starts new ones, and turns the end of processes and logind's
 * events into signals. A process is followed through watch(), reached from openApplication() with
 * an entry built from the bundle, or from watchProcess() with one built from process information.
 * The entry waits in mWatchedInfo under its pid until processEnded() takes it out and sends it
 * with didTerminateApplication.
 */
#include "Workspace.h"

#include "Bundle.h"
#include "LogindMonitor.h"
#include "ProcessManager.h"
#include "ProcessWatcher.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace perch {
namespace {

// The application entry for a process, or an empty map when it is not an application.
QVariantMap applicationInfo(pid_t pid) {
    const auto info = ProcessManager::information(pid);
    if (!info || !info->executable)
        return {};
    const auto bundlePath = ProcessManager::enclosingBundlePath(*info->executable);
    if (!bundlePath || !QString::fromStdString(*bundlePath).endsWith(QLatin1String(".app")))
        return {};
    // The pid is widened to qint64 so that the variant holds the same type as in the entry
    // openApplication() builds from startDetached().
    QVariantMap entry{{Workspace::kApplicationPath, QString::fromStdString(*bundlePath)},
                      {Workspace::kApplicationProcessIdentifier, static_cast<qint64>(pid)}};
    if (info->bundleIdentifier)
        entry.insert(Workspace::kApplicationBundleIdentifier,
                     QString::fromStdString(*info->bundleIdentifier));
    return entry;
}

} // namespace

Workspace& Workspace::shared() {
    static Workspace* workspace = new Workspace; // lives as long as the process
    return *workspace;
}

Workspace::Workspace() : mWatcher(new ProcessWatcher(this)), mLogind(new LogindMonitor(this)) {
    connect(mWatcher, &ProcessWatcher::processEnded, this, &Workspace::processEnded);
    // These signals carry a Notification and logind's are taken without arguments, so lambdas pass
    // on an empty one.
    connect(mLogind, &LogindMonitor::willSleep, this, [this] { emit willSleep({}); });
    connect(mLogind, &LogindMonitor::didWake, this, [this] { emit didWake({}); });
    connect(mLogind, &LogindMonitor::willPowerOff, this, [this] { emit willPowerOff({}); });
}

QList<QVariantMap> Workspace::launchedApplications() const {
    QList<QVariantMap> applications;
    for (pid_t pid : ProcessManager::processes()) {
        QVariantMap entry = applicationInfo(pid);
        if (!entry.isEmpty())
            applications.append(entry);
    }
    return applications;
}

bool Workspace::openApplication(const QString& bundlePath) {
    const auto bundle = Bundle::withPath(bundlePath.toStdString());
    if (!bundle)
        return false;
    const auto executable = bundle->executablePath();
    if (!executable || !QFileInfo(QString::fromStdString(*executable)).isExecutable())
        return false;
    qint64 pid = 0;
    if (!QProcess::startDetached(QString::fromStdString(*executable), {}, QDir::rootPath(), &pid))
        return false;
    // What was started is known here; /proc may not show it yet, or show an interpreter.
    QVariantMap info{{kApplicationPath, bundlePath}, {kApplicationProcessIdentifier, pid}};
    if (const auto identifier = bundle->bundleIdentifier())
        info.insert(kApplicationBundleIdentifier, QString::fromStdString(*identifier));
    // The queued call below emits only once control is back in the event loop, so the caller gets
    // its true before it hears of the end.
    if (!watch(static_cast<pid_t>(pid), info)) {
        // It ended before it could be watched: report the end all the same.
        QMetaObject::invokeMethod(
            this, [this, info] { emit didTerminateApplication(Notification{info}); },
            Qt::QueuedConnection);
    }
    return true;
}

bool Workspace::watchProcess(pid_t pid) {
    // A pid already watched keeps its first entry: what openApplication() stored is not replaced
    // by what the process looks like now.
    return mWatcher->isWatching(pid) || watch(pid, applicationInfo(pid));
}

bool Workspace::watch(pid_t pid, const QVariantMap& info) {
    // The entry is stored only for a pid the watcher accepted, so a refused one leaves nothing
    // behind.
    if (!mWatcher->watch(pid))
        return false;
    mWatchedInfo.insert(pid, info);
    return true;
}

void Workspace::processEnded(pid_t pid) {
    // Taking the entry out also keeps a later process with the same pid from inheriting it.
    const QVariantMap info = mWatchedInfo.take(pid);
    emit didTerminateApplication(Notification{info});
}

} // namespace perch
