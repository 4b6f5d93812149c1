#pragma once

#include "Application.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <sys/types.h>

namespace perch {

class LogindMonitor;
class ProcessWatcher;

// The desktop's workspace: the applications that run, starting one, and the notifications of an
// application's end, of sleep, wake and power-off.
//
// An application is a process whose program lies in an .app bundle. The workspace also counts as
// an application's processes those it started for it and those handed to watchProcess(), whatever
// program they run (an interpreter, say). The application's end is reported once the last of
// those has ended.
class Workspace : public QObject {
    Q_OBJECT

public:
    static inline const QString kApplicationPath = QStringLiteral("NSApplicationPath");
    static inline const QString kApplicationProcessIdentifier =
        QStringLiteral("NSApplicationProcessIdentifier");
    static inline const QString kApplicationBundleIdentifier =
        QStringLiteral("NSApplicationBundleIdentifier");

    static Workspace& shared();

    // One entry per running application, with kApplicationPath, kApplicationProcessIdentifier and,
    // where the bundle has one, kApplicationBundleIdentifier.
    QList<QVariantMap> launchedApplications() const;

    // Starts the bundle's program directly (no shell), detached from the agent, with no document,
    // and watches it. Answers false when there is no runnable program or it could not start.
    bool openApplication(const QString& bundlePath);

    // Counts pid as a process of the application at applicationPath, and reports the application's
    // end (didTerminateApplication) once the last process counted for it has ended. Answers false
    // when pid has ended already (or is 0 or less: a process that cannot be known); the
    // application's end is then reported at once, unless a process of it is still counted.
    bool watchProcess(pid_t pid, const QString& applicationPath);
    // The processes counted for the application at applicationPath that have not yet ended.
    QList<pid_t> applicationProcesses(const QString& applicationPath) const;

    // An absolute path to an existing item answers itself; a name ("Name" or "Name.app") answers
    // the first Name.app in ~/Applications, /usr/local/Applications or /Applications; else "".
    QString fullPathForApplication(const QString& name) const;

signals:
    void didTerminateApplication(const perch::Notification& notification);
    void willPowerOff(const perch::Notification& notification);
    void didWake(const perch::Notification& notification);
    void willSleep(const perch::Notification& notification);

private:
    Workspace();
    struct CountedApplication {
        QList<pid_t> processes;
        // The notification's user information when the application ends.
        QVariantMap info;
    };

    bool count(pid_t pid, const QVariantMap& info);
    void processEnded(pid_t pid);

    ProcessWatcher* mWatcher;
    LogindMonitor* mLogind;
    // The applications with processes counted for them, by bundle path, and the application each
    // counted process belongs to.
    QMap<QString, CountedApplication> mApplications;
    QMap<pid_t, QString> mApplicationOfProcess;
};

} // namespace perch
