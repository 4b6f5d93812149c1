/*
 * Turns logind's two D-Bus signals into Qt signals, using their boolean to tell the start of sleep
 * from its end. The slots are bound by name through SLOT, so a change to their names or parameters
 * breaks the connection only at run time.
 */
#include "platform/system/LogindMonitor.h"

#include <QDBusConnection>

namespace perch {
namespace {
const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kPath = QStringLiteral("/org/freedesktop/login1");
const QString kInterface = QStringLiteral("org.freedesktop.login1.Manager");
} // namespace

LogindMonitor::LogindMonitor(QObject* parent) : QObject(parent) {
    QDBusConnection bus = QDBusConnection::systemBus();
    // Without a system bus the object still exists but emits nothing.
    if (!bus.isConnected())
        return;
    bus.connect(kService, kPath, kInterface, QStringLiteral("PrepareForSleep"), this,
                SLOT(prepareForSleep(bool)));
    bus.connect(kService, kPath, kInterface, QStringLiteral("PrepareForShutdown"), this,
                SLOT(prepareForShutdown(bool)));
}

void LogindMonitor::prepareForSleep(bool start) {
    if (start)
        emit willSleep();
    else
        emit didWake();
}

void LogindMonitor::prepareForShutdown(bool start) {
    if (start)
        emit willPowerOff();
}

} // namespace perch
