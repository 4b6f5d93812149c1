/*
 * Sends notifications by asynchronous D-Bus calls and acts on the buttons pressed in them.
 * notify() asks for the server's capabilities first when there is a file, then send() makes the
 * Notify call, and its reply gives the id that the two slots compare with. mPending counts the
 * requests under way and mWaitingId holds the id of a shown notification with actions, 0 for none;
 * idle() is emitted when both have come down to zero.
 */
#include "PerchScan/windows/Notifier.h"

#include "PerchScan/destinations/Handoff.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QVariantMap>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// Long enough for the bus to start a notification server.
constexpr int kCallTimeoutMs = 10000;

QDBusMessage call(const QString& method) {
    return QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
}

} // namespace

Notifier::Notifier(QObject* parent) : QObject(parent) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Subscribed before anything is sent, so that no action or closing is missed. The signals may
    // concern other programs' notifications too, hence the id tests in the slots.
    bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                SLOT(onActionInvoked(uint, QString)));
    bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                SLOT(onClosed(uint, uint)));
}

void Notifier::notify(const QString& summary, const QString& body, const QString& file,
                      std::function<void()> undelivered) {
    // Counts this request through both calls, until settle(). Each path must reach settle()
    // exactly once, or busy() never becomes false or does so too early.
    ++mPending;
    // Without a file there is nothing to open, so the server's capabilities do not matter.
    if (file.isEmpty()) {
        send(summary, body, file, false, std::move(undelivered));
        return;
    }
    auto* watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(
                                        call(QStringLiteral("GetCapabilities")), kCallTimeoutMs),
                                    this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, watcher, summary, body, file, undelivered](QDBusPendingCallWatcher*) {
                const QDBusPendingReply<QStringList> capabilities = *watcher;
                watcher->deleteLater();
                if (capabilities.isError()) {
                    undelivered();
                    settle();
                    return;
                }
                send(summary, body, file, capabilities.value().contains(QStringLiteral("actions")),
                     undelivered);
            });
}

void Notifier::send(const QString& summary, const QString& body, const QString& file, bool actions,
                    std::function<void()> undelivered) {
    QDBusMessage notify = call(QStringLiteral("Notify"));
    // Pairs of key and label; the keys must match those onActionInvoked() tests.
    const QStringList actionList =
        actions ? QStringList{QStringLiteral("open"), QStringLiteral("Open"),
                              QStringLiteral("show-folder"), QStringLiteral("Show in folder")}
                : QStringList{};
    // 0u replaces no earlier notification, and -1 leaves the time it is shown to the server.
    notify << QStringLiteral("PerchScan") << 0u << QStringLiteral("scanner") << summary << body
           << actionList << QVariantMap{} << -1;
    auto* watcher = new QDBusPendingCallWatcher(
        QDBusConnection::sessionBus().asyncCall(notify, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, watcher, actions, file, undelivered](QDBusPendingCallWatcher*) {
                const QDBusPendingReply<uint> id = *watcher;
                watcher->deleteLater();
                if (id.isError()) {
                    undelivered();
                } else if (actions) {
                    // Set before settle(), so that busy() stays true and idle() is not emitted
                    // while the actions can still be used.
                    mWaitingId = id.value();
                    mFile = file;
                }
                settle();
            });
}

void Notifier::settle() {
    --mPending;
    if (!busy())
        emit idle();
}

void Notifier::onActionInvoked(uint id, const QString& action) {
    if (id != mWaitingId || mWaitingId == 0)
        return;
    const QString problem = action == u"open" ? perchscan::destinations::openWithDefault(mFile)
                            : action == u"show-folder"
                                ? perchscan::destinations::openWithDefault(QFileInfo(mFile).path())
                                : QString();
    if (!problem.isEmpty())
        qWarning("PerchScan: %s", qPrintable(problem));
    // Cleared so that the NotificationClosed that may follow for this id is ignored and idle() is
    // not emitted twice.
    mWaitingId = 0;
    if (!busy())
        emit idle();
}

void Notifier::onClosed(uint id, uint) {
    if (id != mWaitingId || mWaitingId == 0)
        return;
    mWaitingId = 0;
    if (!busy())
        emit idle();
}
