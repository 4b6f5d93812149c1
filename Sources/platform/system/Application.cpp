/*
 * Runs the Qt event loop and funnels both program requests and termination signals into
 * terminate(), which tells the delegate before ending the loop. A signal crosses from handler to
 * loop through a socket pair: the handler writes to one end, and a notifier on the other calls
 * terminate() in ordinary context.
 */
#include "platform/system/Application.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace perch {
namespace {
Application* gShared = nullptr;
int gSignalPipe[2] = {-1, -1};
} // namespace

Application* Application::shared() { return gShared; }

Application::Application(QObject* parent) : QObject(parent) { gShared = this; }

Application::~Application() {
    if (gShared == this)
        gShared = nullptr;
}

int Application::run(int argc, char** argv, const std::function<bool(Application&)>& load) {
    QApplication qtApp(argc, argv);
    // Otherwise closing the last window would end the loop without passing through terminate().
    QApplication::setQuitOnLastWindowClosed(false);
    Application app;
    // Installed before load, so a signal that arrives during loading waits as a byte in the socket
    // until the loop runs.
    app.installTerminationSignals();
    if (!load(app))
        return 0;
    return QApplication::exec();
}

void Application::terminate(QObject* sender) {
    Q_UNUSED(sender);
    if (mTerminating)
        return;
    // Set before the delegate is called, so a terminate() made from within the delegate returns at
    // once.
    mTerminating = true;
    if (mDelegate)
        mDelegate->applicationWillTerminate(Notification{});
    QCoreApplication::exit(0);
}

void Application::activateIgnoringOtherApps(bool flag) {
    if (!flag)
        return;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible()) {
            window->raise();
            window->activateWindow();
        }
    }
}

void Application::installTerminationSignals() {
    if (gSignalPipe[0] >= 0)
        return;
    // Non-blocking at both ends: the handler can't stall on a full socket, and the draining read
    // below stops once it is empty.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, gSignalPipe) != 0)
        return;
    // The handler only writes a byte; the event loop reads it and runs the quit sequence. Handlers,
    // unlike a blocked signal mask, are reset when a child program is started.
    struct sigaction action = {};
    action.sa_handler = [](int) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(gSignalPipe[1], &byte, 1);
    };
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    mSignalNotifier = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, this);
    connect(mSignalNotifier, &QSocketNotifier::activated, this, [this] {
        // Drains whatever has queued up, so several signals lead to one terminate().
        char bytes[16];
        while (::read(gSignalPipe[0], bytes, sizeof bytes) > 0) {
        }
        terminate(this);
    });
}

} // namespace perch
