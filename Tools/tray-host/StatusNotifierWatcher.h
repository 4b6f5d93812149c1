#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QStringList>

namespace perch::tray {

// A tray host's watcher: owns org.kde.StatusNotifierWatcher on the session bus and serves
// /StatusNotifierWatcher, so that programs export their tray items and menus over D-Bus as they
// do on a desktop with a StatusNotifier tray. It registers itself as the host. Given an
// objectDelayMs, it owns the name first and serves the object only that much later, as some
// panels' watchers do: a call in between is answered "no such object". It can be made to forget
// items, as watchers do under load: at once, or each of its next registrations once answered.
class StatusNotifierWatcher : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredItems)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)

public:
    static constexpr const char* kServiceName = "org.kde.StatusNotifierWatcher";
    static constexpr const char* kObjectPath = "/StatusNotifierWatcher";

    explicit StatusNotifierWatcher(QDBusConnection connection = QDBusConnection::sessionBus(),
                                   int objectDelayMs = 0, QObject* parent = nullptr);
    ~StatusNotifierWatcher() override;

    // True when it owns the name and serves the object (or will); errorMessage() says why not.
    bool isActive() const { return mError.isEmpty(); }
    const QString& errorMessage() const { return mError; }

    // Each item as "SERVICE/PATH", in the order they registered; items whose service left the bus
    // are dropped.
    QStringList registeredItems() const { return mItems; }
    // How many registrations it accepted, of items it did not hold at the time.
    int registrations() const { return mRegistrations; }

    // Drops item from its items; announced, StatusNotifierItemUnregistered names it, else the
    // item is simply no longer listed.
    void forget(const QString& item, bool announce = true);
    // Forgets (announced) each of the next count items that register, once their registration
    // is answered.
    void forgetNextRegistrations(int count) { mForgetNext = count; }
    bool isHostRegistered() const { return true; }
    int protocolVersion() const { return 0; }

public slots:
    // service is a bus name or an object path; a path is taken on the caller's connection.
    void RegisterStatusNotifierItem(const QString& service);
    void RegisterStatusNotifierHost(const QString& service);

signals:
    void StatusNotifierItemRegistered(const QString& item);
    void StatusNotifierItemUnregistered(const QString& item);
    void StatusNotifierHostRegistered();

private:
    void serveObject();

    QDBusConnection mConnection;
    QDBusServiceWatcher mDepartures;
    QStringList mItems;
    QString mError;
    int mRegistrations = 0;
    int mForgetNext = 0;
};

} // namespace perch::tray
