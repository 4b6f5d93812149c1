/*
 * Plays the desktop's notification service on the session bus: once start has claimed the name and
 * exported the slots, each Notify call is appended to one vector. Ids are the vector's size plus
 * one, so the first is 1, and a replacement is recorded as a new entry. The close and invoke
 * methods record nothing; they send the signals that a user's action would cause.
 */
#include "NotificationServer.h"

#include <QDBusConnection>
#include <QDBusMessage>

namespace perch::test {
namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
} // namespace

bool NotificationServer::start() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    mStarted = bus.registerService(kService) &&
               bus.registerObject(kPath, this, QDBusConnection::ExportAllSlots);
    return mStarted;
}

NotificationServer::~NotificationServer() {
    if (!mStarted)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterObject(kPath);
    bus.unregisterService(kService);
}

void NotificationServer::close(uint id) {
    QDBusMessage closed =
        QDBusMessage::createSignal(kPath, kService, QStringLiteral("NotificationClosed"));
    // Reason 2 means dismissed by the user in the notification specification; the u suffix makes
    // it travel as the unsigned D-Bus type the signal has.
    closed << id << 2u;
    QDBusConnection::sessionBus().send(closed);
}

void NotificationServer::invoke(uint id, const QString& key) {
    QDBusMessage invoked =
        QDBusMessage::createSignal(kPath, kService, QStringLiteral("ActionInvoked"));
    invoked << id << key;
    QDBusConnection::sessionBus().send(invoked);
}

QStringList NotificationServer::GetCapabilities() {
    return {QStringLiteral("actions"), QStringLiteral("body")};
}

uint NotificationServer::Notify(const QString&, uint, const QString&, const QString& summary,
                                const QString& body, const QStringList& actions, const QVariantMap&,
                                int) {
    const uint id = static_cast<uint>(mShown.size()) + 1;
    mShown.push_back({id, summary, body, actions});
    return id;
}

void NotificationServer::CloseNotification(uint) {}

} // namespace perch::test
