/*
 * Keeps one tray item registered with whichever process owns the watcher's bus name. Owner changes
 * and the answer to start() both go through ownerIs, which resets the state and calls
 * registerItem. An error reply goes to failed, and a lost registration, signalled or found by
 * checkListed, goes to forgot; both start the one retry timer, which leads back to registerItem.
 * Replies arrive later through the event loop, so each is checked against the owner it was asked
 * of before it may change anything.
 */
#include "platform/tray/WatcherRegistration.h"

#include "platform/tray/TrayLog.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

#include <algorithm>

namespace perch::tray {

WatcherRegistration::WatcherRegistration(QDBusConnection connection, QString itemService,
                                         WatcherTimings timings, QObject* parent)
    : QObject(parent), mConnection(std::move(connection)), mItemService(std::move(itemService)),
      mTimings(timings), mNameWatch(QString::fromLatin1(kWatcherService), mConnection,
                                    QDBusServiceWatcher::WatchForOwnerChange) {
    // An empty new owner means that the name was given up, which ownerIs takes as no watcher.
    connect(&mNameWatch, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& owner) { ownerIs(owner); });
    // Signals are taken from whoever owns the watcher's name at the time they are sent.
    const QString service = QString::fromLatin1(kWatcherService);
    const QString path = QString::fromLatin1(kWatcherPath);
    mConnection.connect(service, path, service, QStringLiteral("StatusNotifierItemRegistered"),
                        this, SLOT(onItemRegistered(QString)));
    mConnection.connect(service, path, service, QStringLiteral("StatusNotifierItemUnregistered"),
                        this, SLOT(onItemUnregistered(QString)));
    mRetry.setSingleShot(true);
    connect(&mRetry, &QTimer::timeout, this, &WatcherRegistration::registerItem);
}

void WatcherRegistration::start() {
    QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"));
    ask << QString::fromLatin1(kWatcherService);
    auto* pending = new QDBusPendingCallWatcher(mConnection.asyncCall(ask), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* call) {
                // An error here includes the bus's answer that the name has no owner, so it is
                // passed on as an empty owner and watcherChanged(false) still goes out.
                call->deleteLater();
                const QDBusPendingReply<QString> reply = *call;
                // An owner change seen meanwhile is newer than this answer.
                if (mWatcher.isEmpty())
                    ownerIs(reply.isError() ? QString() : reply.value());
            });
}

// Everything known about the previous owner is dropped here, even when one watcher directly
// replaces another. Stopping the timer keeps a wait begun for the old owner from registering the
// item a second time with the new one.
void WatcherRegistration::ownerIs(const QString& owner) {
    mWatcher = owner;
    mRetry.stop();
    mRetriesLeft = mTimings.retries;
    mRegistered = false;
    mRegistering = false;
    mForgettings = 0;
    qCInfo(lcTray) << "StatusNotifierWatcher:" << (owner.isEmpty() ? "none" : owner);
    if (!owner.isEmpty())
        registerItem();
    emit watcherChanged(!owner.isEmpty());
}

void WatcherRegistration::registerItem() {
    if (mWatcher.isEmpty())
        return;
    // The call goes to the owner's unique name, not the well-known one, so the answer can only
    // come from the process that mWatcher names.
    QDBusMessage call = QDBusMessage::createMethodCall(
        mWatcher, QString::fromLatin1(kWatcherPath), QString::fromLatin1(kWatcherService),
        QStringLiteral("RegisterStatusNotifierItem"));
    call << mItemService;
    mRegistering = true;
    // Only a forgetting seen during this call matters, so a mark left by an earlier one is
    // cleared.
    mCheckWhenRegistered = false;
    auto* pending = new QDBusPendingCallWatcher(mConnection.asyncCall(call), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this, watcher = mWatcher](QDBusPendingCallWatcher* reply) {
                reply->deleteLater();
                if (watcher != mWatcher)
                    return; // answered by a watcher that has gone since
                mRegistering = false;
                if (reply->isError()) {
                    failed(reply->error().message());
                    return;
                }
                qCInfo(lcTray) << "registered with the StatusNotifierWatcher";
                mRegistered = true;
                ++mRegistrations;
                mRegisteredFor.start();
                emit registered();
                // An unregistered signal that came during the call may concern an older
                // registration or this one; only the watcher's list can tell.
                if (mCheckWhenRegistered)
                    checkListed();
            });
}

void WatcherRegistration::failed(const QString& why) {
    if (mRetriesLeft <= 0) {
        qCWarning(lcTray).noquote() << "the StatusNotifierWatcher refused the item:" << why;
        return;
    }
    // The shift counts the retries already used. With the defaults, 6 left gives 100 ms, 5 left
    // gives 200 ms, and 1 left gives 3200 ms; the next failure finds none left and gives up until
    // the owner changes.
    const auto wait = mTimings.firstRetry * (1 << (mTimings.retries - mRetriesLeft));
    --mRetriesLeft;
    qCInfo(lcTray).noquote() << "the StatusNotifierWatcher failed the registration (" << why
                             << "): tried again in" << wait.count() << "ms";
    mRetry.start(wait);
}

bool WatcherRegistration::isOurs(const QString& item) const {
    // Everything before the first slash is the service, or the whole string if there is none. A
    // watcher may list the item by its requested name or by the connection's unique name, so both
    // count.
    const QString service = item.section(u'/', 0, 0);
    return service == mItemService || service == mConnection.baseService();
}

void WatcherRegistration::onItemRegistered(const QString& item) {
    // Another item's arrival is a chance to see whether the list still holds ours.
    if (!isOurs(item))
        checkListed();
}

void WatcherRegistration::onItemUnregistered(const QString& item) {
    if (isOurs(item))
        forgot("unregistered");
    else
        checkListed();
}

void WatcherRegistration::checkListed() {
    if (!mRegistered || mWatcher.isEmpty())
        return;
    QDBusMessage get = QDBusMessage::createMethodCall(
        mWatcher, QString::fromLatin1(kWatcherPath),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QString::fromLatin1(kWatcherService) << QStringLiteral("RegisteredStatusNotifierItems");
    auto* pending = new QDBusPendingCallWatcher(mConnection.asyncCall(get), this);
    // The registration count is captured so that a list requested before a re-registration cannot
    // undo it.
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this, watcher = mWatcher, asked = mRegistrations](QDBusPendingCallWatcher* reply) {
                reply->deleteLater();
                const QDBusPendingReply<QDBusVariant> items = *reply;
                // An answer older than the last registration says nothing of it; a watcher that
                // cannot tell its items is taken at its signals alone.
                if (watcher != mWatcher || asked != mRegistrations || items.isError())
                    return;
                const QStringList listed = items.value().variant().toStringList();
                // An empty list also counts as leaving the item out.
                if (std::none_of(listed.begin(), listed.end(),
                                 [this](const QString& item) { return isOurs(item); }))
                    forgot("left out of its items");
            });
}

void WatcherRegistration::forgot(const char* how) {
    // With neither a registration nor a call under way, a retry may already be waiting; returning
    // here leaves its wait untouched.
    if (!mRegistered) {
        // A registration is on its way: whether it holds is read once it is answered.
        mCheckWhenRegistered = mRegistering;
        return;
    }
    mRegistered = false;
    if (mRegisteredFor.isValid() && mRegisteredFor.elapsed() >= mTimings.steady.count())
        mForgettings = 0;
    std::chrono::milliseconds wait = mTimings.firstReregister;
    // With the defaults the waits run 250, 500, 1000 ms and so on up to 16000; the eighth
    // forgetting in a row doubles to 32000 and is cut to 30000. Stopping at the limit also keeps
    // the doubling from overflowing, however large mForgettings grows.
    for (int i = 0; i < mForgettings && wait < mTimings.longestReregister; ++i)
        wait *= 2;
    wait = std::min(wait, mTimings.longestReregister);
    ++mForgettings;
    // The coming registration gets a full set of retries, whatever the last one used up.
    mRetriesLeft = mTimings.retries;
    qCInfo(lcTray).noquote() << "the StatusNotifierWatcher forgot the item (" << how
                             << "): registered again in" << wait.count() << "ms";
    emit forgotten(wait);
    mRetry.start(wait);
}

} // namespace perch::tray
