#pragma once

#include "platform/tray/MenuEntry.h"
#include "platform/tray/WatcherRegistration.h"

#include <QDBusConnection>
#include <QIcon>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QSystemTrayIcon;

namespace perch::tray {

class DBusMenuServer;
class StatusNotifierItem;
class TrayMenuWidget;

// A program's item in the desktop's tray, with its menu. While a StatusNotifierWatcher runs on
// the bus, the item is a StatusNotifierItem whose menu is served over com.canonical.dbusmenu,
// both on the given connection, and registered with each watcher that appears and again whenever
// that watcher forgets it (timings: how soon). A host that leaves a click to the item (Activate,
// SecondaryActivate, ContextMenu) gets the menu Qt draws from the entries as served, at the
// pointer when the place it names is not the item's. While none runs,
// on X11 it is an XEmbed tray icon (QSystemTrayIcon) whose menu Qt draws; elsewhere (Wayland) it
// waits for a watcher and shows no window of its own.
class TrayItem : public QObject {
    Q_OBJECT

public:
    enum class Road {
        None,           // no watcher yet, or nothing to show on
        StatusNotifier, // registered with a StatusNotifierWatcher
        XEmbed,         // a QSystemTrayIcon
    };

    // id names the item to trays (a short name of the program).
    explicit TrayItem(const QString& id, QDBusConnection connection = QDBusConnection::sessionBus(),
                      WatcherTimings timings = {}, QObject* parent = nullptr);
    ~TrayItem() override;

    void setTitle(const QString& title);
    void setIcon(const QIcon& icon);
    void setToolTip(const QString& toolTip);
    // The menu's entries, as they are to show now.
    void setMenuEntries(MenuEntries entries);
    const MenuEntries& menuEntries() const { return mEntries; }
    // Called when a tray is about to show the menu, before it reads it: the owner brings the
    // entries up to date there.
    void setMenuAboutToShow(std::function<void()> handler);

    Road road() const { return mRoad; }
    // The bus name the item is registered by.
    const QString& serviceName() const { return mServiceName; }

signals:
    void roadChanged(perch::tray::TrayItem::Road road);

private:
    void watcherChanged(bool present);
    void showXEmbed();
    void hideXEmbed();
    // Opens the menu Qt draws at the place a host asked for, or at the pointer where that place
    // is not the item's.
    void openMenuAt(QPoint asked);
    // The menu Qt draws, made when first needed.
    TrayMenuWidget* menuWidget();
    // What that menu shows: the entries as the menu server serves them (square pictures), so
    // that a click the host leaves to the item opens the menu the host shows; while the item is
    // an XEmbed icon, the entries with their whole pictures.
    MenuEntries drawnEntries() const;

    QDBusConnection mConnection;
    QString mServiceName;
    QIcon mIcon;
    QString mToolTip;
    MenuEntries mEntries;
    std::function<void()> mAboutToShow;
    std::unique_ptr<DBusMenuServer> mMenu;
    std::unique_ptr<StatusNotifierItem> mItem;
    std::unique_ptr<WatcherRegistration> mRegistration;
    std::unique_ptr<TrayMenuWidget> mMenuWidget;
    std::unique_ptr<QSystemTrayIcon> mXEmbed;
    Road mRoad = Road::None;
};

} // namespace perch::tray
