// The floor for the agent's footprint at rest: a bare Qt tray program. It has what any tray
// program has: the tray icon with a small menu, and the session bus connection through which
// desktops show tray icons (StatusNotifierItem); and it runs the same 0.5 s timer calling the same
// data source function. Nothing else.
#include "PerchDataSource.h"

#include <QApplication>
#include <QDBusConnection>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>

#include <dlfcn.h>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    if (argc < 2)
        return 2;
    void* handle = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    auto function = handle ? reinterpret_cast<GetZBButtonStatusFunc>(
                                 dlsym(handle, PERCH_DATA_SOURCE_FUNCTION_NAME))
                           : nullptr;
    if (!function)
        return 3;

    QMenu menu;
    menu.addAction(QStringLiteral("Quit"), &app, &QCoreApplication::quit);
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
        auto* tray = new QSystemTrayIcon(&app);
        tray->setContextMenu(&menu);
        tray->show();
    } else {
        // Offscreen there is no tray; connect as the tray icon would.
        QDBusConnection::sessionBus().isConnected();
    }

    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [function] {
        std::uint32_t button = 0, location = 0;
        function(&button, &location);
    });
    timer.start(500);
    return QApplication::exec();
}
