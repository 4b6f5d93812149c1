/*
 * Keeps the list of registered tray items for callers on the bus. The constructor claims the
 * service name and arranges for the object to be exported, through which callers reach the slots.
 * A registration adds an item and starts watching its service; the service leaving the bus, or a
 * call to forget(), takes the item out again. A set-up error is kept in mError, which isActive()
 * reads.
 */
#include "StatusNotifierWatcher.h"

#include <QDBusConnectionInterface>
#include <QTimer>

namespace perch::tray {
namespace {
constexpr auto kDefaultItemPath = "/StatusNotifierItem";
}

StatusNotifierWatcher::StatusNotifierWatcher(QDBusConnection connection, int objectDelayMs,
                                             QObject* parent)
    : QObject(parent), mConnection(std::move(connection)) {
    // Without a delay the object is exported before the name is claimed, so a program that sees
    // the name appear can call it at once.
    if (objectDelayMs <= 0)
        serveObject();
    if (!isActive())
        return;
    const auto reply = mConnection.interface()->registerService(
        QString::fromLatin1(kServiceName), QDBusConnectionInterface::DontQueueService,
        QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered)
        mError = QStringLiteral("cannot own %1: %2")
                     .arg(QLatin1String(kServiceName), reply.error().message());
    if (objectDelayMs > 0)
        QTimer::singleShot(objectDelayMs, this, &StatusNotifierWatcher::serveObject);

    mDepartures.setConnection(mConnection);
    mDepartures.setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    connect(&mDepartures, &QDBusServiceWatcher::serviceUnregistered, this,
            [this](const QString& service) {
                mDepartures.removeWatchedService(service);
                // Runs backwards because takeAt() shifts the entries after i. The slash in the
                // prefix keeps ":1.4" from matching an item of ":1.42".
                for (qsizetype i = mItems.size() - 1; i >= 0; --i) {
                    if (mItems.at(i).startsWith(service + u'/')) {
                        const QString item = mItems.takeAt(i);
                        emit StatusNotifierItemUnregistered(item);
                    }
                }
            });
}

void StatusNotifierWatcher::serveObject() {
    if (!mConnection.registerObject(QString::fromLatin1(kObjectPath), this,
                                    QDBusConnection::ExportAllSlots |
                                        QDBusConnection::ExportAllSignals |
                                        QDBusConnection::ExportAllProperties))
        mError = QStringLiteral("cannot serve %1").arg(QLatin1String(kObjectPath));
}

StatusNotifierWatcher::~StatusNotifierWatcher() {
    mConnection.unregisterObject(QString::fromLatin1(kObjectPath));
    if (isActive())
        mConnection.interface()->unregisterService(QString::fromLatin1(kServiceName));
}

// A path "/Item" from caller ":1.7" becomes ":1.7/Item", and a name "org.demo" becomes
// "org.demo/StatusNotifierItem". An item already held is neither counted nor announced again.
void StatusNotifierWatcher::RegisterStatusNotifierItem(const QString& service) {
    const QString sender = calledFromDBus() ? message().service() : QString();
    const QString item =
        service.startsWith(u'/') ? sender + service : service + QLatin1String(kDefaultItemPath);
    if (mItems.contains(item))
        return;
    mItems.append(item);
    ++mRegistrations;
    mDepartures.addWatchedService(item.left(item.indexOf(u'/')));
    emit StatusNotifierItemRegistered(item);
    // The zero timer fires from the event loop, after this slot has returned; should the item be
    // gone by then, forget() does nothing.
    if (mForgetNext > 0) {
        --mForgetNext;
        QTimer::singleShot(0, this, [this, item] { forget(item); });
    }
}

void StatusNotifierWatcher::forget(const QString& item, bool announce) {
    if (!mItems.removeOne(item))
        return;
    if (announce)
        emit StatusNotifierItemUnregistered(item);
}

void StatusNotifierWatcher::RegisterStatusNotifierHost(const QString&) {
    emit StatusNotifierHostRegistered();
}

} // namespace perch::tray
