// The main of every test program: a temporary home and XDG folders, a private session bus and a
// private bus standing in for the system bus, and an offscreen QApplication.
#include "PrivateBus.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

int main(int argc, char** argv) {
    QTemporaryDir root;
    if (!root.isValid())
        return 2;
    const QString home = root.path() + QStringLiteral("/home");
    const QString runtime = root.path() + QStringLiteral("/runtime");
    QDir().mkpath(home);
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    setenv("HOME", home.toLocal8Bit().constData(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").toLocal8Bit().constData(), 1);
    setenv("XDG_DATA_HOME", (home + "/.local/share").toLocal8Bit().constData(), 1);
    setenv("XDG_CACHE_HOME", (home + "/.cache").toLocal8Bit().constData(), 1);
    setenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit().constData(), 1);
    unsetenv("XDG_CONFIG_DIRS");
    unsetenv("PERCH_SIM_STATE");
    unsetenv("PERCH_SCAN_LOG");
    unsetenv("PERCH_SCAN_SETTINGS");
    unsetenv("PERCH_SCAN_DATA_DELAY_MS");
    unsetenv("PERCH_SCAN_STATUS_QUERY");
    setenv("LANG", "C.UTF-8", 1);
    unsetenv("LANGUAGE");
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    setenv("QT_QPA_PLATFORM", "offscreen", 1);

    auto sessionBus = std::make_unique<perch::test::PrivateBus>();
    auto systemBus = std::make_unique<perch::test::PrivateBus>();
    if (sessionBus->address().isEmpty() || systemBus->address().isEmpty()) {
        fprintf(stderr, "could not start private D-Bus daemons\n");
        return 2;
    }
    setenv("DBUS_SESSION_BUS_ADDRESS", sessionBus->address().toLocal8Bit().constData(), 1);
    setenv("DBUS_SYSTEM_BUS_ADDRESS", systemBus->address().toLocal8Bit().constData(), 1);

    int result = 0;
    {
        QApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    return result;
}
