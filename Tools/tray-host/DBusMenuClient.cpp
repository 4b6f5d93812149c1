/*
 * Acts as the host side of a tray item's D-Bus menu: it finds the menu through the item's
 * properties, fetches the entries and sends clicks. The constructor must succeed first, because it
 * sets the service and menu path that the menu calls are addressed to and subscribes to the menu's
 * two change signals. Those signals only update counters and the last revision; they do not fetch
 * the layout again. Calls that wait keep the event loop running, so the signal slots can run
 * before such a call returns.
 */
#include "DBusMenuClient.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDateTime>

namespace perch::tray {
namespace {

constexpr auto kMenuInterface = "com.canonical.dbusmenu";
constexpr int kCallTimeoutMs = 5000;
// Calls wait with the event loop running, so that an item served by this same program, on
// another connection, answers meanwhile.
constexpr QDBus::CallMode kWait = QDBus::BlockWithGui;

// Properties.Get wraps its result in a D-Bus variant; this takes off one such layer and passes
// other values through.
QVariant plain(const QVariant& value) {
    if (value.canConvert<QDBusVariant>())
        return value.value<QDBusVariant>().variant();
    return value;
}

// One (ia{sv}av) layout node's children.
QList<LayoutEntry> readChildren(const QDBusArgument& node) {
    // A QDBusArgument is read like a cursor, so the reads must follow the signature step by step.
    // The node's own id and properties are read only to get past them.
    QList<LayoutEntry> entries;
    int id = 0;
    QVariantMap properties;
    node.beginStructure();
    node >> id >> properties;
    node.beginArray();
    while (!node.atEnd()) {
        QDBusVariant child;
        node >> child;
        // Each child arrives as a variant around another (ia{sv}av) structure, which is unpacked
        // by hand in the same order.
        const auto argument = child.variant().value<QDBusArgument>();
        LayoutEntry entry;
        QVariantMap childProperties;
        argument.beginStructure();
        argument >> entry.id >> childProperties;
        argument.beginArray();
        // Grandchildren are read and dropped, so only one level of the menu is returned. The loop
        // brings the cursor to the end of the array before it is closed.
        while (!argument.atEnd()) {
            QDBusVariant grandChild;
            argument >> grandChild;
        }
        argument.endArray();
        argument.endStructure();
        entry.separator =
            childProperties.value(QStringLiteral("type")).toString() == QLatin1String("separator");
        entry.label = childProperties.value(QStringLiteral("label")).toString();
        // The menu protocol lets a server leave out properties that have their default value, so a
        // missing "enabled" or "visible" means true.
        entry.enabled = childProperties.value(QStringLiteral("enabled"), true).toBool();
        entry.visible = childProperties.value(QStringLiteral("visible"), true).toBool();
        entry.iconData = childProperties.value(QStringLiteral("icon-data")).toByteArray();
        if (!entry.iconData.isEmpty())
            entry.icon.loadFromData(entry.iconData, "PNG");
        entries.append(entry);
    }
    node.endArray();
    node.endStructure();
    return entries;
}

} // namespace

// Underscores mark access keys: a single one is dropped and a double one stands for a real
// underscore. "_Save__as" becomes "Save_as", and a lone underscore at the end vanishes.
QString LayoutEntry::shownLabel() const {
    QString shown;
    for (qsizetype i = 0; i < label.size(); ++i) {
        if (label.at(i) != u'_') {
            shown.append(label.at(i));
        } else if (i + 1 < label.size() && label.at(i + 1) == u'_') {
            shown.append(u'_');
            ++i;
        }
    }
    return shown;
}

DBusMenuClient::DBusMenuClient(const QString& item, QDBusConnection connection)
    : mConnection(std::move(connection)) {
    // An item is a bus name followed directly by an object path: ":1.5/Item" splits into ":1.5"
    // and "/Item", the slash staying with the path. A slash at 0 would leave the service empty,
    // and -1 means there is none; both are refused.
    const qsizetype slash = item.indexOf(u'/');
    if (slash <= 0) {
        mError = QStringLiteral("not an item: %1").arg(item);
        return;
    }
    mService = item.left(slash);
    mItemPath = item.mid(slash);
    // Needs mService and mItemPath set above, and may wait up to kCallTimeoutMs. On each early
    // return mError gives the reason and no signal is subscribed.
    const QVariant menu = itemProperty(QStringLiteral("Menu"));
    if (!menu.isValid()) {
        mError = QStringLiteral("no menu");
        return;
    }
    mMenuPath = menu.value<QDBusObjectPath>().path();
    if (mMenuPath.isEmpty()) {
        mError = QStringLiteral("the item names no menu");
        return;
    }
    mConnection.connect(mService, mMenuPath, QLatin1String(kMenuInterface),
                        QStringLiteral("LayoutUpdated"), this, SLOT(onLayoutUpdated(uint, int)));
    // The slot takes the whole message, so the signal's nested arguments need no types of their
    // own here.
    mConnection.connect(mService, mMenuPath, QLatin1String(kMenuInterface),
                        QStringLiteral("ItemsPropertiesUpdated"), this,
                        SLOT(onItemsPropertiesUpdated(QDBusMessage)));
}

// An error reply, a timeout or a reply without arguments gives an invalid QVariant, which the
// constructor reports as "no menu".
QVariant DBusMenuClient::itemProperty(const QString& name) {
    QDBusMessage get = QDBusMessage::createMethodCall(
        mService, mItemPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    get << QStringLiteral("org.kde.StatusNotifierItem") << name;
    const QDBusMessage reply = mConnection.call(get, kWait, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return plain(reply.arguments().constFirst());
}

// Hands back the reply as it came, errors included; judging it is left to the caller.
QDBusMessage DBusMenuClient::callMenu(const QString& method, const QVariantList& arguments) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(mService, mMenuPath, QLatin1String(kMenuInterface), method);
    call.setArguments(arguments);
    return mConnection.call(call, kWait, kCallTimeoutMs);
}

void DBusMenuClient::onLayoutUpdated(uint revision, int) {
    ++mLayoutUpdates;
    mLastRevision = revision;
}

void DBusMenuClient::onItemsPropertiesUpdated(const QDBusMessage&) { ++mPropertyUpdates; }

QDBusMessage DBusMenuClient::aboutToShowCall() const {
    QDBusMessage call = QDBusMessage::createMethodCall(
        mService, mMenuPath, QLatin1String(kMenuInterface), QStringLiteral("AboutToShow"));
    // Id 0 is the root of the menu, so the call concerns the menu as a whole.
    call << 0;
    return call;
}

// Any normal reply counts as success; the flag inside it, whether the layout needs an update, is
// not looked at.
bool DBusMenuClient::aboutToShow() {
    return mConnection.call(aboutToShowCall(), kWait, kCallTimeoutMs).type() ==
           QDBusMessage::ReplyMessage;
}

// Does not wait: true means only that the message was queued, not that the item answered.
bool DBusMenuClient::sendAboutToShow() { return mConnection.send(aboutToShowCall()); }

QList<LayoutEntry> DBusMenuClient::layout() {
    QDBusMessage call = QDBusMessage::createMethodCall(
        mService, mMenuPath, QLatin1String(kMenuInterface), QStringLiteral("GetLayout"));
    // Asks from the root (0), at unlimited depth (-1), for all properties (an empty list).
    call << 0 << -1 << QStringList();
    const QDBusMessage reply = mConnection.call(call, kWait, kCallTimeoutMs);
    // The reply holds the revision and then the root node, hence index 1 below. A failed call
    // gives an empty list, just as an empty menu does.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2)
        return {};
    return readChildren(reply.arguments().at(1).value<QDBusArgument>());
}

// Announces the opening before fetching, so that an item which fills its menu on demand can do so
// first.
QList<LayoutEntry> DBusMenuClient::open() {
    if (!aboutToShow())
        return {};
    return layout();
}

bool DBusMenuClient::click(int id) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        mService, mMenuPath, QLatin1String(kMenuInterface), QStringLiteral("Event"));
    // The arguments must match the signature isvu: the id, the event name, a variant of event data
    // (here an unused 0) and a timestamp in seconds. QDBusVariant makes the 0 travel as a variant
    // rather than as a plain integer, and the cast gives the unsigned 32-bit type.
    call << id << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(0))
         << static_cast<uint>(QDateTime::currentSecsSinceEpoch());
    return mConnection.call(call, kWait, kCallTimeoutMs).type() == QDBusMessage::ReplyMessage;
}

} // namespace perch::tray
