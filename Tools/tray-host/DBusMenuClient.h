#pragma once

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

namespace perch::tray {

// One entry of a menu as a tray host reads it over com.canonical.dbusmenu.
struct LayoutEntry {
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

// Reads and drives a tray item's menu the way a desktop's tray host does, and counts the menu's
// signals (they arrive while the event loop runs).
class DBusMenuClient : public QObject {
    Q_OBJECT

public:
    // item is "SERVICE/PATH" as the watcher lists it; the item's Menu property names the menu.
    explicit DBusMenuClient(const QString& item,
                            QDBusConnection connection = QDBusConnection::sessionBus());

    // False when the item or its menu could not be reached; errorMessage() says why.
    bool isValid() const { return mError.isEmpty(); }
    const QString& errorMessage() const { return mError; }

    // AboutToShow on the root, as a host does when the user opens the menu.
    bool aboutToShow();
    // The same, sent without waiting for the reply, as a host that shows the layout it already
    // holds does; false when it could not be sent.
    bool sendAboutToShow();
    // The root's entries, from GetLayout; an empty list when the call fails.
    QList<LayoutEntry> layout();
    // AboutToShow, then the layout: the menu as a user opening it sees it.
    QList<LayoutEntry> open();
    // Event "clicked" on the entry with id; false when the call failed.
    bool click(int id);

    // A property of the item (org.kde.StatusNotifierItem); invalid when it cannot be read.
    QVariant itemProperty(const QString& name);
    // Calls method of the menu with arguments as given, for requests a well-behaved host would
    // not make; the reply or error as it came.
    QDBusMessage callMenu(const QString& method, const QVariantList& arguments);

    // How many LayoutUpdated and ItemsPropertiesUpdated signals the menu sent since this client
    // was made, and the revision the last LayoutUpdated named.
    int layoutUpdates() const { return mLayoutUpdates; }
    int propertyUpdates() const { return mPropertyUpdates; }
    uint lastRevision() const { return mLastRevision; }

private slots:
    void onLayoutUpdated(uint revision, int parent);
    void onItemsPropertiesUpdated(const QDBusMessage& message);

private:
    QDBusMessage aboutToShowCall() const;

    QDBusConnection mConnection;
    QString mService;
    QString mItemPath;
    QString mMenuPath;
    QString mError;
    int mLayoutUpdates = 0;
    int mPropertyUpdates = 0;
    uint mLastRevision = 0;
};

} // namespace perch::tray
