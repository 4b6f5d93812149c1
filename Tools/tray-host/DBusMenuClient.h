#pragma once

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QImage>
#include <QList>
#include <QString>

namespace perch::tray {

// One entry of a menu as a tray host reads it over com.canonical.dbusmenu.
struct MenuEntry {
    int id = 0;
    bool separator = false;
    QString label; // as sent, in dbusmenu's mnemonic syntax
    bool enabled = true;
    bool visible = true;
    QByteArray iconData; // PNG, as sent
    QImage icon;         // iconData decoded; null when none

    // The label as a host shows it: "__" is an underscore, any other '_' is not shown.
    QString shownLabel() const;
};

// Reads and drives a tray item's menu the way a desktop's tray host does.
class DBusMenuClient {
public:
    // item is "SERVICE/PATH" as the watcher lists it; the item's Menu property names the menu.
    DBusMenuClient(const QString& item, QDBusConnection connection = QDBusConnection::sessionBus());

    // False when the item or its menu could not be reached; errorMessage() says why.
    bool isValid() const { return mError.isEmpty(); }
    const QString& errorMessage() const { return mError; }

    // AboutToShow on the root, as a host does when the user opens the menu.
    bool aboutToShow();
    // The same, sent without waiting for the reply, as a host that shows the layout it already
    // holds does; false when it could not be sent.
    bool sendAboutToShow();
    // The root's entries, from GetLayout; an empty list when the call fails.
    QList<MenuEntry> layout();
    // AboutToShow, then the layout: the menu as a user opening it sees it.
    QList<MenuEntry> open();
    // Event "clicked" on the entry with id; false when the call failed.
    bool click(int id);

private:
    QDBusMessage aboutToShowCall() const;

    QDBusConnection mConnection;
    QString mService;
    QString mMenuPath;
    QString mError;
};

} // namespace perch::tray
