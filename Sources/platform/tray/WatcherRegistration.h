#pragma once

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>

namespace perch::tray {

// How WatcherRegistration waits. The defaults are the shipped values; tests use shorter ones.
struct WatcherTimings {
    // A registration the watcher fails is tried again this many times, the first after
    // firstRetry, each next one after twice the wait before.
    int retries = 6;
    std::chrono::milliseconds firstRetry{100};
    // A watcher that forgets the item gets it again after firstReregister; each next forgetting
    // waits twice as long, up to longestReregister, unless the item stayed registered for
    // steady since it was last registered, which starts the waits over.
    std::chrono::milliseconds firstReregister{250};
    std::chrono::milliseconds longestReregister{30000};
    std::chrono::milliseconds steady{60000};
};

// Keeps a tray item registered with org.kde.StatusNotifierWatcher: registers it whenever a
// watcher is there, at start and each time the watcher's name gets a new owner (a panel that
// starts late or restarts), and again whenever the watcher forgets it while it runs: its
// StatusNotifierItemUnregistered names the item, or a change of its items leaves the item out of
// RegisteredStatusNotifierItems. Every call to the watcher is asynchronous: a watcher that never
// answers holds nothing up. A registration the watcher fails is tried again a few times, more
// slowly each time: some panels own the watcher's name a moment before they serve its object,
// and a call in between is answered "no such object". A watcher that keeps forgetting gets the
// item again more slowly each time (WatcherTimings).
class WatcherRegistration : public QObject {
    Q_OBJECT

public:
    static constexpr const char* kWatcherService = "org.kde.StatusNotifierWatcher";
    static constexpr const char* kWatcherPath = "/StatusNotifierWatcher";

    // itemService is the bus name the item is registered by.
    WatcherRegistration(QDBusConnection connection, QString itemService,
                        WatcherTimings timings = {}, QObject* parent = nullptr);

    // Asks the bus who owns the watcher's name; the answer comes as watcherChanged.
    void start();

signals:
    // The watcher is known (at start) or its owner changed: present is whether one is there.
    void watcherChanged(bool present);
    // The present watcher accepted the item.
    void registered();
    // The present watcher forgot the item; it is registered again after wait.
    void forgotten(std::chrono::milliseconds wait);

private slots:
    void onItemRegistered(const QString& item);
    void onItemUnregistered(const QString& item);

private:
    void ownerIs(const QString& owner);
    void registerItem();
    void failed(const QString& why);
    // Whether item, as a watcher names it ("SERVICE" or "SERVICE/PATH"), is this item.
    bool isOurs(const QString& item) const;
    // Reads the watcher's items; the item missing from them counts as forgotten.
    void checkListed();
    void forgot(const char* how);

    QDBusConnection mConnection;
    QString mItemService;
    WatcherTimings mTimings;
    QDBusServiceWatcher mNameWatch;
    QString mWatcher;
    QTimer mRetry;
    int mRetriesLeft = 0;
    // Registered with the present watcher, as far as is known; a registration on its way; the
    // item forgotten while it was on its way.
    bool mRegistered = false;
    bool mRegistering = false;
    bool mCheckWhenRegistered = false;
    // Registrations accepted, and the time since the last.
    int mRegistrations = 0;
    QElapsedTimer mRegisteredFor;
    // Forgettings in a row, each waited for longer.
    int mForgettings = 0;
};

} // namespace perch::tray
