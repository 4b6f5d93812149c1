#include "platform/tray/TrayItem.h"

#include "platform/tray/DBusMenuServer.h"
#include "platform/tray/MenuPlacement.h"
#include "platform/tray/StatusNotifierItem.h"
#include "platform/tray/TrayLog.h"
#include "platform/tray/TrayMenuWidget.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDBusConnectionInterface>
#include <QGuiApplication>
#include <QScreen>
#include <QSystemTrayIcon>

namespace perch::tray {
namespace {

// The bus name of the n-th item of this process, as trays expect it.
QString itemServiceName() {
    static int count = 0;
    return QStringLiteral("org.kde.StatusNotifierItem-%1-%2")
        .arg(QCoreApplication::applicationPid())
        .arg(++count);
}

// Only an X11 session has a tray that shows icons of windows of their own.
bool hasXEmbedTrays() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

} // namespace

TrayItem::TrayItem(const QString& id, QDBusConnection connection, WatcherTimings timings,
                   QObject* parent)
    : QObject(parent), mConnection(std::move(connection)), mServiceName(itemServiceName()),
      mMenu(std::make_unique<DBusMenuServer>()),
      mItem(std::make_unique<StatusNotifierItem>(
          id, QDBusObjectPath(QString::fromLatin1(DBusMenuServer::kObjectPath)))) {
    mItem->setOnClick([this](QPoint place) { openMenuAt(place); });
    if (!mConnection.isConnected()) {
        qCWarning(lcTray) << "no session bus: the tray item shows where an XEmbed tray runs only";
        watcherChanged(false);
        return;
    }
    mMenu->exportOn(mConnection);
    mItem->exportOn(mConnection);
    const auto owned = mConnection.interface()->registerService(
        mServiceName, QDBusConnectionInterface::DontQueueService,
        QDBusConnectionInterface::DontAllowReplacement);
    if (!owned.isValid() || owned.value() != QDBusConnectionInterface::ServiceRegistered)
        qCWarning(lcTray).noquote() << "cannot own" << mServiceName;
    mRegistration = std::make_unique<WatcherRegistration>(mConnection, mServiceName, timings);
    connect(mRegistration.get(), &WatcherRegistration::watcherChanged, this,
            &TrayItem::watcherChanged);
    connect(mRegistration.get(), &WatcherRegistration::registered, this, [this] {
        mRoad = Road::StatusNotifier;
        emit roadChanged(mRoad);
    });
    mRegistration->start();
}

TrayItem::~TrayItem() {
    mRegistration.reset(); // the watcher's answer to the item leaving is not ours to take
    hideXEmbed();
    if (mConnection.isConnected())
        mConnection.interface()->unregisterService(mServiceName);
}

void TrayItem::setTitle(const QString& title) { mItem->setTitle(title); }

void TrayItem::setIcon(const QIcon& icon) {
    mIcon = icon;
    mItem->setIcon(icon);
    if (mXEmbed)
        mXEmbed->setIcon(icon);
}

void TrayItem::setToolTip(const QString& toolTip) {
    mToolTip = toolTip;
    mItem->setToolTip(toolTip);
    if (mXEmbed)
        mXEmbed->setToolTip(toolTip);
}

void TrayItem::setMenuEntries(MenuEntries entries) {
    mEntries = entries;
    mMenu->setEntries(std::move(entries));
    if (mMenuWidget)
        mMenuWidget->setEntries(drawnEntries());
}

MenuEntries TrayItem::drawnEntries() const {
    // An XEmbed tray has no menu of its own to match: its menu shows the whole pictures.
    return mXEmbed ? mEntries : mMenu->servedEntries();
}

void TrayItem::setMenuAboutToShow(std::function<void()> handler) {
    mAboutToShow = handler;
    mMenu->setAboutToShow(std::move(handler));
}

void TrayItem::watcherChanged(bool present) {
    if (present) {
        // Registration is under way; the icon of our own goes, the watcher's hosts show the item.
        hideXEmbed();
        return;
    }
    mRoad = Road::None;
    if (hasXEmbedTrays())
        showXEmbed();
    emit roadChanged(mRoad);
}

void TrayItem::openMenuAt(QPoint asked) {
    // A host asked the item to act on a click: the menu opens, the same the host shows. A window
    // of our own on Wayland would be placed by the compositor like any other, so none is shown.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        qCInfo(lcTray) << "a click on the tray item: the menu is the tray's to show";
        return;
    }
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens << screen->geometry();
    const QPoint place = menuPlace(asked, QCursor::pos(), screens);
    if (place != asked)
        qCInfo(lcTray) << "the tray asked for the menu at" << asked
                       << "away from the pointer: it opens at the pointer," << place;
    menuWidget()->popup(place);
}

TrayMenuWidget* TrayItem::menuWidget() {
    if (!mMenuWidget) {
        mMenuWidget = std::make_unique<TrayMenuWidget>();
        connect(mMenuWidget.get(), &QMenu::aboutToShow, this, [this] {
            if (mAboutToShow)
                mAboutToShow();
        });
        mMenuWidget->setEntries(drawnEntries());
    }
    return mMenuWidget.get();
}

void TrayItem::showXEmbed() {
    if (mXEmbed)
        return;
    mXEmbed = std::make_unique<QSystemTrayIcon>();
    mXEmbed->setIcon(mIcon);
    mXEmbed->setToolTip(mToolTip);
    mXEmbed->setContextMenu(menuWidget());
    connect(mXEmbed.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason why) {
                if (why == QSystemTrayIcon::Trigger)
                    openMenuAt(QCursor::pos());
            });
    mXEmbed->show();
    mMenuWidget->setEntries(drawnEntries());
    mRoad = Road::XEmbed;
    qCInfo(lcTray) << "no StatusNotifierWatcher: the item is an XEmbed tray icon";
}

void TrayItem::hideXEmbed() {
    if (!mXEmbed)
        return;
    mXEmbed->hide();
    mXEmbed.reset();
    if (mMenuWidget)
        mMenuWidget->setEntries(drawnEntries());
    qCInfo(lcTray) << "the XEmbed tray icon is given up";
}

} // namespace perch::tray
