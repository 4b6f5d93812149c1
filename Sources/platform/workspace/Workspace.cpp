/*
 * Lists running applications from the process list, starts bundles and reports when an application
 * ends. Starting a bundle, finding it running and watchProcess() all go through count(), which
 * puts the process under the watcher and then into two maps: application by bundle path, and path
 * by process. When the watcher reports an end, processEnded() undoes both, and emits
 * didTerminateApplication once the application's list is empty. Sleep, wake and power-off are
 * passed on from the logind monitor with empty user information.
 */
#include "platform/workspace/Workspace.h"

#include "platform/core/Bundle.h"
#include "platform/system/LogindMonitor.h"
#include "platform/system/ProcessManager.h"
#include "platform/system/ProcessWatcher.h"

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
    QVariantMap entry{{Workspace::kApplicationPath, QString::fromStdString(*bundlePath)},
                      {Workspace::kApplicationProcessIdentifier, static_cast<qint64>(pid)}};
    if (info->bundleIdentifier)
        entry.insert(Workspace::kApplicationBundleIdentifier,
                     QString::fromStdString(*info->bundleIdentifier));
    return entry;
}

// The notification's user information for a process counted for the application at bundlePath.
QVariantMap countedInfo(const Bundle& bundle, const QString& bundlePath, pid_t pid) {
    // Path and identifier come from the bundle, not from the process, whose own program may lie
    // outside it, as an interpreter's does.
    QVariantMap info{{Workspace::kApplicationPath, bundlePath},
                     {Workspace::kApplicationProcessIdentifier, static_cast<qint64>(pid)}};
    if (const auto identifier = bundle.bundleIdentifier())
        info.insert(Workspace::kApplicationBundleIdentifier, QString::fromStdString(*identifier));
    return info;
}

} // namespace

Workspace& Workspace::shared() {
    static Workspace* workspace = new Workspace; // lives as long as the process
    return *workspace;
}

Workspace::Workspace()
    : mWatcher(new ProcessWatcher(ProcessWatcher::kCheckInterval, this)),
      mLogind(new LogindMonitor(this)) {
    connect(mWatcher, &ProcessWatcher::processEnded, this, &Workspace::processEnded);
    connect(mLogind, &LogindMonitor::willSleep, this, [this] { emit willSleep({}); });
    connect(mLogind, &LogindMonitor::didWake, this, [this] { emit didWake({}); });
    connect(mLogind, &LogindMonitor::willPowerOff, this, [this] { emit willPowerOff({}); });
}

QList<QVariantMap> Workspace::launchedApplications() const {
    QList<QVariantMap> applications;
    // Each process is looked at by itself, so two processes whose programs lie in one bundle give
    // two entries.
    for (pid_t pid : ProcessManager::processes()) {
        QVariantMap entry = applicationInfo(pid);
        if (!entry.isEmpty())
            applications.append(entry);
    }
    return applications;
}

Workspace::OpenResult Workspace::openApplication(const QString& bundlePath) {
    const auto bundle = Bundle::withPath(bundlePath.toStdString());
    if (!bundle)
        return OpenResult::Failed;
    // Checked before looking for a running process, so a bundle without a runnable program answers
    // Failed even while a process of it runs.
    const auto executable = bundle->executablePath();
    if (!executable || !QFileInfo(QString::fromStdString(*executable)).isExecutable())
        return OpenResult::Failed;
    if (applicationRuns(*bundle, bundlePath))
        return OpenResult::AlreadyRunning;
    qint64 pid = 0;
    if (!QProcess::startDetached(QString::fromStdString(*executable), {}, QDir::rootPath(), &pid))
        return OpenResult::Failed;
    // What was started is known here; /proc may not show it yet, or show an interpreter.
    count(static_cast<pid_t>(pid), countedInfo(*bundle, bundlePath, static_cast<pid_t>(pid)));
    // Also the answer when the program has ended already: count() then returns false, and the
    // signal it queues reports the end.
    return OpenResult::Started;
}

bool Workspace::applicationRuns(const Bundle& bundle, const QString& bundlePath) {
    if (!applicationProcesses(bundlePath).isEmpty())
        return true;
    // The process list may reach the bundle by another path, through a link say, so canonical
    // paths are compared. The process is still counted under bundlePath as given, the key
    // applicationProcesses() is asked with.
    const QString canonical = QFileInfo(bundlePath).canonicalFilePath();
    for (const QVariantMap& entry : launchedApplications()) {
        const QString path = entry.value(kApplicationPath).toString();
        if (QFileInfo(path).canonicalFilePath() != canonical)
            continue;
        const auto pid =
            static_cast<pid_t>(entry.value(kApplicationProcessIdentifier).toLongLong());
        // False when the process ended after it was listed; the next entry may still be running.
        if (count(pid, countedInfo(bundle, bundlePath, pid)))
            return true;
    }
    return false;
}

bool Workspace::watchProcess(pid_t pid, const QString& applicationPath) {
    const auto bundle = Bundle::withPath(applicationPath.toStdString());
    return count(pid, bundle ? countedInfo(*bundle, applicationPath, pid)
                             : QVariantMap{{kApplicationPath, applicationPath},
                                           {kApplicationProcessIdentifier, qint64(pid)}});
}

QList<pid_t> Workspace::applicationProcesses(const QString& applicationPath) const {
    return mApplications.value(applicationPath).processes;
}

bool Workspace::count(pid_t pid, const QVariantMap& info) {
    const QString path = info.value(kApplicationPath).toString();
    // A process belongs to one application: a pid counted before stays with its first path, and
    // the new info is not used.
    if (mApplicationOfProcess.contains(pid))
        return true;
    // Watched before it is recorded, since only processEnded() takes a process out of the maps:
    // one that cannot be watched would stay there. The signal is queued so that the caller has its
    // answer before listeners hear of the end.
    if (!mWatcher->watch(pid)) {
        // It ended before it could be watched: with nothing else counted for the application,
        // that is the application's end.
        if (!mApplications.contains(path))
            QMetaObject::invokeMethod(
                this, [this, info] { emit didTerminateApplication(Notification{info}); },
                Qt::QueuedConnection);
        return false;
    }
    mApplicationOfProcess.insert(pid, path);
    CountedApplication& application = mApplications[path];
    application.processes.append(pid);
    application.info = info;
    return true;
}

void Workspace::processEnded(pid_t pid) {
    const auto owner = mApplicationOfProcess.find(pid);
    if (owner == mApplicationOfProcess.end())
        return;
    // Looked up before the erase below, which destroys the path that owner points to.
    const auto application = mApplications.find(*owner);
    mApplicationOfProcess.erase(owner);
    if (application == mApplications.end())
        return;
    application->processes.removeOne(pid);
    if (!application->processes.isEmpty())
        return;
    QVariantMap info = application->info;
    // The stored info is that of the process counted last, so the pid is replaced by the one that
    // ended last: with 120 then 130 counted, and 130 ending first, the signal carries 120.
    info.insert(kApplicationProcessIdentifier, static_cast<qint64>(pid));
    // Removed before the signal, so that a slot asking for the application's processes, or
    // starting it again, finds none counted.
    mApplications.erase(application);
    emit didTerminateApplication(Notification{info});
}

} // namespace perch
