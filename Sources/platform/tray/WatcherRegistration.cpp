#include "platform/tray/WatcherRegistration.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QLoggingCategory>

namespace perch::tray {
namespace {
Q_LOGGING_CATEGORY(lcWatcher, "perch.tray.watcher", QtWarningMsg)
} // namespace

WatcherRegistration::WatcherRegistration(QDBusConnection connection, QString itemService,
                                         QObject* parent)
    : QObject(parent), mConnection(std::move(connection)), mItemService(std::move(itemService)),
      mNameWatch(QString::fromLatin1(kWatcherService), mConnection,
                 QDBusServiceWatcher::WatchForOwnerChange) {
    connect(&mNameWatch, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& owner) { ownerIs(owner); });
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
                call->deleteLater();
                const QDBusPendingReply<QString> reply = *call;
                // An owner change seen meanwhile is newer than this answer.
                if (mWatcher.isEmpty())
                    ownerIs(reply.isError() ? QString() : reply.value());
            });
}

void WatcherRegistration::ownerIs(const QString& owner) {
    mWatcher = owner;
    mRetry.stop();
    mRetriesLeft = kRetries;
    qCInfo(lcWatcher) << "StatusNotifierWatcher:" << (owner.isEmpty() ? "none" : owner);
    if (!owner.isEmpty())
        registerItem();
    emit watcherChanged(!owner.isEmpty());
}

void WatcherRegistration::registerItem() {
    if (mWatcher.isEmpty())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(
        mWatcher, QString::fromLatin1(kWatcherPath), QString::fromLatin1(kWatcherService),
        QStringLiteral("RegisterStatusNotifierItem"));
    call << mItemService;
    auto* pending = new QDBusPendingCallWatcher(mConnection.asyncCall(call), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this, watcher = mWatcher](QDBusPendingCallWatcher* reply) {
                reply->deleteLater();
                if (watcher != mWatcher)
                    return; // answered by a watcher that has gone since
                if (reply->isError()) {
                    failed(reply->error().message());
                    return;
                }
                qCInfo(lcWatcher) << "registered with the StatusNotifierWatcher";
                emit registered();
            });
}

void WatcherRegistration::failed(const QString& why) {
    if (mRetriesLeft <= 0) {
        qCWarning(lcWatcher).noquote() << "the StatusNotifierWatcher refused the item:" << why;
        return;
    }
    const int wait = kFirstRetryMs << (kRetries - mRetriesLeft);
    --mRetriesLeft;
    qCInfo(lcWatcher).noquote() << "the StatusNotifierWatcher failed the registration (" << why
                                << "): tried again in" << wait << "ms";
    mRetry.start(wait);
}

} // namespace perch::tray
