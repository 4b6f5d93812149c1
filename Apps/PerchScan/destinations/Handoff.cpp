// GIO first: its headers name struct members "signals", which Qt's keyword macro would change.
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include "PerchScan/destinations/Handoff.h"

#include "PerchScan/destinations/MailPortal.h"

#include <QFile>
#include <QPointer>
#include <QProcess>

namespace perchscan::destinations {
namespace {

// Runs program with arguments; done gets the outcome when it has ended.
void run(const QString& program, const QStringList& arguments, const QString& failure,
         QObject* context, HandoffDone done) {
    // The process is a child of context and both handlers are bound to context too, so done is not
    // called once context is gone.
    auto* process = new QProcess(context);
    // The program's output goes to our own; nobody here reads it from a pipe.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    QObject::connect(process, &QProcess::errorOccurred, context,
                     [process, done, failure, program](QProcess::ProcessError error) {
                         // A program that did start and then crashes also emits finished, so
                         // reporting other errors here would call done twice. One that fails to
                         // start emits no finished.
                         if (error != QProcess::FailedToStart)
                             return;
                         done(QStringLiteral("%1: %2 cannot be started").arg(failure, program));
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::finished, context,
                     [process, done, failure](int code, QProcess::ExitStatus status) {
                         // Only a normal exit with code 0 counts as success; code 3 gives
                         // "<failure> (exit status 3)".
                         done(status == QProcess::NormalExit && code == 0
                                  ? QString()
                                  : QStringLiteral("%1 (exit status %2)").arg(failure).arg(code));
                         process->deleteLater();
                     });
    // Started last, so that a failure reported from within start() already finds its handler.
    process->start(program, arguments);
}

} // namespace

void attachToMail(const QStringList& files, QObject* context, HandoffDone done) {
    // The portal's answer may come much later; guard turns null if context is destroyed meanwhile,
    // and xdg-email is then not started.
    QPointer<QObject> guard(context);
    // Without a portal (or when it fails), xdg-email.
    composeInMailPortal(files, context, [files, guard, done](bool handed) {
        // Also true when the user closed the portal's mail, so that no second mail window follows.
        if (handed) {
            done({});
            return;
        }
        if (!guard)
            return;
        QStringList arguments;
        // Each file needs an option of its own: a.pdf and b.pdf become --attach a.pdf --attach
        // b.pdf.
        for (const QString& file : files)
            arguments << QStringLiteral("--attach") << file;
        run(QStringLiteral("xdg-email"), arguments,
            QStringLiteral("no mail program could be opened"), guard, done);
    });
}

QString openWithDefault(const QString& path) {
    GFile* file = g_file_new_for_path(QFile::encodeName(path).constData());
    char* uri = g_file_get_uri(file);
    GError* error = nullptr;
    const bool launched = g_app_info_launch_default_for_uri(uri, nullptr, &error);
    // Built before error is freed, since the message belongs to it. One arg() call fills both
    // places, so a path containing "%2" is not taken for a place marker.
    const QString problem = launched
                                ? QString()
                                : QStringLiteral("no application opens %1: %2")
                                      .arg(path, QString::fromUtf8(error ? error->message : ""));
    if (error)
        g_error_free(error);
    g_free(uri);
    g_object_unref(file);
    return problem;
}

void openWith(const QStringList& files, const QString& application, HandoffDone done) {
    if (application.isEmpty()) {
        // Stops at the first file that fails; those opened before it stay open. An empty list
        // counts as success.
        for (const QString& file : files)
            if (const QString problem = openWithDefault(file); !problem.isEmpty()) {
                done(problem);
                return;
            }
        done({});
        return;
    }
    if (application.startsWith(u'/')) {
        // A detached program outlives us, so only its start is reported, not its exit status.
        const bool started = QProcess::startDetached(application, files);
        done(started ? QString() : QStringLiteral("%1 cannot be started").arg(application));
        return;
    }
    GDesktopAppInfo* info = g_desktop_app_info_new(application.toUtf8().constData());
    if (!info) {
        done(QStringLiteral("the application %1 is not installed").arg(application));
        return;
    }
    // Null is GLib's empty list. g_list_append returns the head, which must be stored again
    // because the first append creates it.
    GList* gfiles = nullptr;
    for (const QString& file : files)
        gfiles = g_list_append(gfiles, g_file_new_for_path(file.toUtf8().constData()));
    GError* error = nullptr;
    const bool launched = g_app_info_launch(G_APP_INFO(info), gfiles, nullptr, &error);
    const QString problem =
        launched ? QString()
                 : QStringLiteral("%1 cannot be started: %2")
                       .arg(application, QString::fromUtf8(error ? error->message : ""));
    if (error)
        g_error_free(error);
    // Releases the list and the reference it holds on each GFile, only after the launch has used
    // them.
    g_list_free_full(gfiles, g_object_unref);
    g_object_unref(info);
    done(problem);
}

} // namespace perchscan::destinations
