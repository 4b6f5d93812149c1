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
// An application is a process whose program lies in an .app bundle. Its end is reported for the
// processes the workspace watches: those it started and those handed to watchProcess().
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

    // Reports the end of pid as didTerminateApplication. Answers false when it cannot be watched.
    bool watchProcess(pid_t pid);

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
    bool watch(pid_t pid, const QVariantMap& info);
    void processEnded(pid_t pid);

    ProcessWatcher* mWatcher;
    LogindMonitor* mLogind;
    // What was known of each watched process when its watch began.
    QMap<pid_t, QVariantMap> mWatchedInfo;
};

} // namespace perch
