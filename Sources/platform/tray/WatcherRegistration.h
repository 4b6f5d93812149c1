#pragma once

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

namespace perch::tray {

// Keeps a tray item registered with org.kde.StatusNotifierWatcher: registers it whenever a
// watcher is there, at start and each time the watcher's name gets a new owner (a panel that
// starts late or restarts). Every call to the watcher is asynchronous: a watcher that never
// answers holds nothing up. A registration the watcher fails is tried again a few times, more
// slowly each time: some panels own the watcher's name a moment before they serve its object,
// and a call in between is answered "no such object".
class WatcherRegistration : public QObject {
    Q_OBJECT

public:
    static constexpr const char* kWatcherService = "org.kde.StatusNotifierWatcher";
    static constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
    // Tries after the first, and the wait before the first of them (doubled for each next one).
    static constexpr int kRetries = 6;
    static constexpr int kFirstRetryMs = 100;

    // itemService is the bus name the item is registered by.
    WatcherRegistration(QDBusConnection connection, QString itemService, QObject* parent = nullptr);

    // Asks the bus who owns the watcher's name; the answer comes as watcherChanged.
    void start();

signals:
    // The watcher is known (at start) or its owner changed: present is whether one is there.
    void watcherChanged(bool present);
    // The present watcher accepted the item.
    void registered();

private:
    void ownerIs(const QString& owner);
    void registerItem();
    void failed(const QString& why);

    QDBusConnection mConnection;
    QString mItemService;
    QDBusServiceWatcher mNameWatch;
    QString mWatcher;
    QTimer mRetry;
    int mRetriesLeft = 0;
};

} // namespace perch::tray
