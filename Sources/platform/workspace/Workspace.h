#pragma once

#include "platform/system/Application.h"
#include "platform/workspace/ApplicationLauncher.h"

#include <QIcon>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <sys/types.h>

namespace perch {

class Bundle;
class LogindMonitor;
class ProcessWatcher;

// The desktop's workspace: the applications that run, starting one, and the notifications of an
// application's end, of sleep, wake and power-off.
//
// An application is a process whose program lies in an .app bundle. The workspace also counts as
// an application's processes those it started for it and those handed to watchProcess(), whatever
// program they run (an interpreter, say). The application's end is reported once the last of
// those has ended.
class Workspace : public QObject, public ApplicationLauncher {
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
    QList<QVariantMap> launchedApplications() const override;

    // Starts the bundle's program directly (no shell), detached from the agent, with no document,
    // and watches it. An application that runs already, or that was started and has not ended,
    // is not started again (AlreadyRunning): a process of it that only the process list shows is
    // counted from then on, so that its end is reported. Failed when there is no runnable program
    // or it could not start.
    OpenResult openApplication(const QString& bundlePath) override;

    // Counts pid as a process of the application at applicationPath, and reports the application's
    // end (didTerminateApplication) once the last process counted for it has ended. Answers false
    // when pid has ended already (or is 0 or less: a process that cannot be known); the
    // application's end is then reported at once, unless a process of it is still counted.
    bool watchProcess(pid_t pid, const QString& applicationPath) override;
    // The processes counted for the application at applicationPath that have not yet ended.
    QList<pid_t> applicationProcesses(const QString& applicationPath) const override;

    // An absolute path to an existing item answers itself. A name ("Name" or "Name.app", no '/')
    // answers the first Name.app in ~/Applications, /usr/local/Applications, /Applications; then
    // the installed desktop entry of id Name (Name.desktop), then the one whose Name is Name
    // (desktop entries as GIO finds them in the applications folders of XDG_DATA_HOME and
    // XDG_DATA_DIRS). Else "".
    QString fullPathForApplication(const QString& name) const;

    // The icon of what lies at path (links followed): for a folder named *.app, the bundle's own
    // icon (its CFBundleIconFile in its resources, as named or with .svg, .png or .icns added,
    // in place of the extension of a name ending in .icns, read through ImageFileCache at 64x64 at
    // most), else the theme's application-x-executable; for a *.desktop file, its Icon (a theme
    // icon name, or an image file read the same way); for any other folder or regular file, or when
    // the desktop entry's Icon gives nothing, the theme's icon for its MIME type (by name and
    // contents, read without blocking). Null when nothing exists at path, when it is neither a
    // folder nor a regular file (a fifo, a device, a socket), or when no icon is found.
    QIcon iconForFile(const QString& path) const;
    // The icon theme's icon for a MIME type ("inode/directory" for a folder), its own icon name
    // first, then its generic one; null when the type is unknown or the theme has neither.
    QIcon iconForFileType(const QString& mimeType) const;

    // The desktop entry path of the default handler of x-scheme-handler/<scheme>, as GIO answers
    // it ($XDG_CONFIG_HOME/mimeapps.list and the other mimeapps.list files, then the first handler
    // in the applications folders' mimeinfo.cache); "" when there is none or scheme is no URI
    // scheme.
    QString defaultApplicationPathForScheme(const QString& scheme) const;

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
    // Whether a process of the application at bundlePath is counted, or else runs as the process
    // list shows (which is then counted).
    bool applicationRuns(const Bundle& bundle, const QString& bundlePath);
    void processEnded(pid_t pid);

    ProcessWatcher* mWatcher;
    LogindMonitor* mLogind;
    // The applications with processes counted for them, by bundle path, and the application each
    // counted process belongs to.
    QMap<QString, CountedApplication> mApplications;
    QMap<pid_t, QString> mApplicationOfProcess;
};

} // namespace perch
