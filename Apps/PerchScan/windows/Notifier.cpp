#include "PerchScan/windows/Notifier.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>
#include <QVariantMap>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

} // namespace

Notifier::Notifier(QObject* parent) : QObject(parent) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                SLOT(onActionInvoked(uint, QString)));
    bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                SLOT(onClosed(uint, uint)));
}

bool Notifier::notify(const QString& summary, const QString& body, const QString& file) {
    QDBusInterface server(kService, kPath, kInterface, QDBusConnection::sessionBus());
    if (!server.isValid())
        return false;
    const QDBusReply<QStringList> capabilities = server.call(QStringLiteral("GetCapabilities"));
    const bool actions = !file.isEmpty() && capabilities.isValid() &&
                         capabilities.value().contains(QStringLiteral("actions"));
    const QStringList actionList =
        actions ? QStringList{QStringLiteral("open"), QStringLiteral("Open"),
                              QStringLiteral("show-folder"), QStringLiteral("Show in folder")}
                : QStringList{};
    const QDBusReply<uint> id =
        server.call(QStringLiteral("Notify"), QStringLiteral("PerchScan"), 0u,
                    QStringLiteral("scanner"), summary, body, actionList, QVariantMap{}, -1);
    if (!id.isValid())
        return false;
    if (actions) {
        mWaitingId = id.value();
        mFile = file;
    }
    return true;
}

void Notifier::onActionInvoked(uint id, const QString& action) {
    if (id != mWaitingId || mWaitingId == 0)
        return;
    if (action == u"open")
        QDesktopServices::openUrl(QUrl::fromLocalFile(mFile));
    else if (action == u"show-folder")
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(mFile).path()));
    mWaitingId = 0;
    emit actionsDone();
}

void Notifier::onClosed(uint id, uint) {
    if (id != mWaitingId || mWaitingId == 0)
        return;
    mWaitingId = 0;
    emit actionsDone();
}
