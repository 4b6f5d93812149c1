/*
 * Answers tray hosts' dbusmenu calls from two parallel lists, the entries and what is served for
 * each, which setEntries replaces together with the id lookups. setEntries compares the new lists
 * with the old ones to choose the signal to emit, and moves the revision with each change it
 * announces. Layout and property requests meet in properties, which builds the map for one entry.
 * PNG bytes and the whole layout are made when first needed and kept until a change makes them
 * stale. Clicks are looked up by id and run the entry's choice from the event loop.
 */
#include "platform/tray/DBusMenuServer.h"

#include "platform/tray/MenuEntryImages.h"

#include <QDBusMessage>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPixmap>
#include <QTimer>

#include <algorithm>

namespace perch::tray {
namespace {

Q_LOGGING_CATEGORY(lcDBusMenu, "perch.tray.menu", QtWarningMsg)

const QString kLabel = QStringLiteral("label");
const QString kEnabled = QStringLiteral("enabled");
const QString kType = QStringLiteral("type");
const QString kIconData = QStringLiteral("icon-data");
const QString kChildrenDisplay = QStringLiteral("children-display");

bool wanted(const QStringList& names, const QString& name) {
    // In dbusmenu an empty list of names asks for all properties.
    return names.isEmpty() || names.contains(name);
}

} // namespace

// QtDBus must know the types before a call or signal carries them, so they are registered before
// exportOn can be called.
DBusMenuServer::DBusMenuServer(QObject* parent) : QObject(parent) { registerDBusMenuTypes(); }

DBusMenuServer::~DBusMenuServer() = default;

bool DBusMenuServer::exportOn(QDBusConnection connection) {
    if (mExport.serve(std::move(connection), QString::fromLatin1(kObjectPath), this))
        return true;
    qCWarning(lcDBusMenu) << "cannot serve the menu at" << kObjectPath;
    return false;
}

QString DBusMenuServer::textDirection() const {
    return QGuiApplication::layoutDirection() == Qt::RightToLeft ? QStringLiteral("rtl")
                                                                 : QStringLiteral("ltr");
}

// Builds the new served list beside the old one, compares the two, then replaces the members and
// emits last, so that whoever reads this object on the signal finds the new state.
void DBusMenuServer::setEntries(MenuEntries entries) {
    const int side = menuIconSide();
    std::vector<Served> served;
    served.reserve(entries.size());
    QHash<QString, int> ids;
    ids.reserve(static_cast<qsizetype>(entries.size()));
    for (const MenuEntry& entry : entries) {
        // Ids start at 1, so the 0 that value gives for a missing key can only mean a new entry;
        // on the bus 0 is the root. A key met a second time in one list also takes a fresh id, as
        // two items cannot share one. Entries a, b get 1, 2; publishing b, c next leaves b at 2
        // and gives c 3.
        int id = mIdByKey.value(entry.key);
        if (id == 0 || ids.contains(entry.key))
            id = mNextId++;
        ids.insert(entry.key, id);
        Served item{
            id, entry.separator ? QImage() : squareImage(entry.icon, side, entry.enabled), {}};
        // The same picture as before keeps its bytes.
        if (const int before = indexOf(id); before >= 0) {
            // Images are compared by their pixels, so an icon object built anew with the same look
            // still reuses the bytes already encoded.
            const Served& was = mServed[static_cast<std::size_t>(before)];
            if (was.image == item.image)
                item.png = was.png;
        }
        served.push_back(std::move(item));
    }

    // The same ids in the same order mean the same entries in place. Separator flags are compared
    // too: an entry that becomes a separator under its old key keeps its id, and the item-by-item
    // comparison below does not look at that flag.
    const bool layoutChanged =
        !std::equal(served.begin(), served.end(), mServed.begin(), mServed.end(),
                    [](const Served& a, const Served& b) { return a.id == b.id; }) ||
        !std::equal(
            entries.begin(), entries.end(), mEntries.begin(), mEntries.end(),
            [](const MenuEntry& a, const MenuEntry& b) { return a.separator == b.separator; });
    // For an unchanged layout: what changed, item by item.
    QList<std::pair<int, QStringList>> changed;
    DBusMenuItemPropertyNamesList removed;
    if (!layoutChanged) {
        // An unchanged layout has equally many items before and after, so one index fits the old
        // and the new lists.
        for (std::size_t i = 0; i < served.size(); ++i) {
            const MenuEntry& before = mEntries[i];
            const MenuEntry& after = entries[i];
            QStringList names;
            QStringList gone;
            if (after.label != before.label)
                names << kLabel;
            // An enabled entry is served without the property, true being the protocol's default.
            // Enabling an entry therefore removes the property, and disabling it adds one. A
            // picture that becomes null is likewise reported as gone.
            if (after.enabled != before.enabled)
                (after.enabled ? gone : names) << kEnabled;
            if (served[i].image != mServed[i].image)
                (served[i].image.isNull() ? gone : names) << kIconData;
            if (!names.isEmpty())
                changed.append({served[i].id, names});
            if (!gone.isEmpty())
                removed.append({served[i].id, gone});
        }
    }

    // When nothing sent to hosts differs, the cached layout is still right and stays.
    if (layoutChanged || !changed.isEmpty() || !removed.isEmpty())
        mWholeLayout.reset();
    // Replaced even when no difference was found: choose and toolTip are not compared, and the
    // latest ones have to take effect.
    mEntries = std::move(entries);
    mServed = std::move(served);
    mIdByKey = std::move(ids);
    mIndexById.clear();
    for (int i = 0; i < static_cast<int>(mServed.size()); ++i)
        mIndexById.insert(mServed[static_cast<std::size_t>(i)].id, i);

    if (layoutChanged) {
        // The revision moves before the signal, so the number announced is the one GetLayout
        // returns. Parent 0 tells hosts to fetch everything below the root again, which is why no
        // single properties are listed.
        ++mRevision;
        qCDebug(lcDBusMenu) << "layout" << mRevision << "of" << mEntries.size() << "entries";
        emit LayoutUpdated(mRevision, 0);
        return;
    }
    if (changed.isEmpty() && removed.isEmpty())
        return;
    // Changes of properties alone move the revision too; refreshForShowing relies on that to
    // notice them.
    ++mRevision;
    DBusMenuItemPropertiesList updated;
    // properties and indexOf read the members, so the values can be collected only after those
    // were replaced above.
    for (const auto& [id, names] : changed)
        updated.append({id, properties(indexOf(id), names)});
    emit ItemsPropertiesUpdated(updated, removed);
}

MenuEntries DBusMenuServer::servedEntries() const {
    MenuEntries served = mEntries;
    for (std::size_t i = 0; i < served.size(); ++i) {
        const QImage& image = mServed[i].image;
        QPixmap picture = QPixmap::fromImage(image);
        // An image of 32 pixels gets the ratio 32 / 16 = 2 and so is drawn 16 logical pixels wide.
        picture.setDevicePixelRatio(qreal(image.width()) / menuIconLogicalSide());
        served[i].icon = served[i].picture = image.isNull() ? QIcon() : QIcon(picture);
    }
    return served;
}

int DBusMenuServer::indexOf(int id) const { return mIndexById.value(id, -1); }

// Leaves out what stands at its default, so a plain enabled entry without a picture yields just
// its label. index must be a valid position; it is not checked here.
QVariantMap DBusMenuServer::properties(int index, const QStringList& names) const {
    QVariantMap result;
    const auto i = static_cast<std::size_t>(index);
    const MenuEntry& entry = mEntries[i];
    if (entry.separator) {
        if (wanted(names, kType))
            result.insert(kType, QStringLiteral("separator"));
    } else if (wanted(names, kLabel)) {
        result.insert(kLabel, dbusMenuLabel(entry.label));
    }
    if (!entry.enabled && wanted(names, kEnabled))
        result.insert(kEnabled, false);
    const Served& served = mServed[i];
    if (!served.image.isNull() && wanted(names, kIconData)) {
        // Encoded on first demand and kept in the mutable field, so later requests for the same
        // picture reuse the bytes.
        if (served.png.isEmpty())
            served.png = pngData(served.image);
        result.insert(kIconData, served.png);
    }
    return result;
}

QVariantMap DBusMenuServer::rootProperties(const QStringList& names) const {
    QVariantMap result;
    if (wanted(names, kChildrenDisplay))
        result.insert(kChildrenDisplay, QStringLiteral("submenu"));
    return result;
}

DBusMenuLayoutItem DBusMenuServer::node(int index, const QStringList& names) const {
    return {mServed[static_cast<std::size_t>(index)].id, properties(index, names), {}};
}

// Without a bus call there is no message to reply to, hence the check. Once an error reply is
// sent, QtDBus ignores what the slot returns, so callers may return any value afterwards.
void DBusMenuServer::unknownId(int id) {
    if (calledFromDBus())
        sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("no menu item has id %1").arg(id));
}

// The reference holds only until setEntries drops the cache, so a caller has to copy the layout
// before control returns to the event loop.
const DBusMenuLayoutItem& DBusMenuServer::wholeLayout() {
    if (!mWholeLayout) {
        DBusMenuLayoutItem root{0, rootProperties({}), {}};
        root.children.reserve(static_cast<qsizetype>(mServed.size()));
        for (int i = 0; i < static_cast<int>(mServed.size()); ++i)
            root.children.append(node(i, {}));
        mWholeLayout = std::move(root);
    }
    return *mWholeLayout;
}

uint DBusMenuServer::GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                               DBusMenuLayoutItem& layout) {
    // The cache fits only a request for the root with its items and all properties. Depths 1 and
    // -1 both qualify, since the menu has one level; depth 0 or a list of names is answered by
    // building a layout for that call.
    if (parentId == 0 && recursionDepth != 0 && propertyNames.isEmpty()) {
        layout = wholeLayout(); // shared, not copied
        return mRevision;
    }
    if (parentId == 0) {
        layout = {0, rootProperties(propertyNames), {}};
        // Any depth but 0 reaches the items, which have no children of their own.
        if (recursionDepth != 0) {
            layout.children.reserve(static_cast<qsizetype>(mServed.size()));
            for (int i = 0; i < static_cast<int>(mServed.size()); ++i)
                layout.children.append(node(i, propertyNames));
        }
        return mRevision;
    }
    const int index = indexOf(parentId);
    if (index < 0) {
        unknownId(parentId);
        return mRevision;
    }
    layout = node(index, propertyNames);
    return mRevision;
}

// Unknown ids are skipped without an error, so the result can be shorter than ids. An empty ids
// asks for every entry, and the root is then not included.
DBusMenuItemPropertiesList DBusMenuServer::GetGroupProperties(const QList<int>& ids,
                                                              const QStringList& propertyNames) {
    DBusMenuItemPropertiesList result;
    if (ids.isEmpty()) {
        for (int i = 0; i < static_cast<int>(mServed.size()); ++i)
            result.append({mServed[static_cast<std::size_t>(i)].id, properties(i, propertyNames)});
        return result;
    }
    for (const int id : ids) {
        if (id == 0) {
            result.append({0, rootProperties(propertyNames)});
        } else if (const int index = indexOf(id); index >= 0) {
            result.append({id, properties(index, propertyNames)});
        }
    }
    return result;
}

QDBusVariant DBusMenuServer::GetProperty(int id, const QString& name) {
    const int index = indexOf(id);
    if (id != 0 && index < 0) {
        unknownId(id);
        return {};
    }
    // Asked for one name, the map holds that property or nothing. Nothing can still mean a default
    // value, which the checks further down supply.
    const QVariantMap all = id == 0 ? rootProperties({name}) : properties(index, {name});
    if (const auto value = all.constFind(name); value != all.constEnd())
        return QDBusVariant(*value);
    // Properties at their default values are not sent; asked for by name, they are answered.
    if (name == kEnabled || name == QLatin1String("visible"))
        return QDBusVariant(true);
    if (name == kType)
        return QDBusVariant(QStringLiteral("standard"));
    // Reached, for example, when icon-data is asked of an entry that has no picture.
    if (calledFromDBus())
        sendErrorReply(QDBusError::InvalidArgs,
                       QStringLiteral("menu item %1 has no property %2").arg(id).arg(name));
    return {};
}

// True says that the id is known, not that something ran: the root, events other than "clicked",
// separators, disabled entries and entries without a choice all give true.
bool DBusMenuServer::handleEvent(int id, const QString& eventId) {
    if (id == 0)
        return true;
    const int index = indexOf(id);
    if (index < 0)
        return false;
    const MenuEntry& entry = mEntries[static_cast<std::size_t>(index)];
    if (eventId != QLatin1String("clicked") || entry.separator || !entry.enabled || !entry.choose)
        return true;
    // The timer holds its own copy of choose, because setEntries may replace the entry before it
    // fires. With this as its context, the call is dropped if the server is destroyed first.
    qCDebug(lcDBusMenu) << "clicked:" << entry.key;
    // Answered first: the choice may wait for another program or run a modal alert.
    QTimer::singleShot(0, this, [choose = entry.choose] { choose(); });
    return true;
}

void DBusMenuServer::Event(int id, const QString& eventId, const QDBusVariant&, uint) {
    if (!handleEvent(id, eventId))
        unknownId(id);
}

QList<int> DBusMenuServer::EventGroup(const DBusMenuEventList& events) {
    QList<int> idErrors;
    for (const DBusMenuEvent& event : events)
        if (!handleEvent(event.id, event.eventId))
            idErrors.append(event.id);
    // The call fails only if every event named an unknown id. With ids 3 and 99, of which 3
    // exists, 99 is returned in the list and no error is sent; an empty group is no error either.
    if (!events.isEmpty() && idErrors.size() == events.size() && calledFromDBus())
        sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("no menu item has any of the ids"));
    return idErrors;
}

bool DBusMenuServer::refreshForShowing() {
    // The handler may call setEntries, which moves the revision if hosts would see a difference;
    // an equal revision afterwards means that the host's copy still holds.
    const uint before = mRevision;
    if (mAboutToShow)
        mAboutToShow();
    return mRevision != before;
}

bool DBusMenuServer::AboutToShow(int id) {
    if (id == 0)
        return refreshForShowing();
    if (indexOf(id) < 0)
        unknownId(id);
    // Items have no submenus, so showing one never calls for an update.
    return false;
}

QList<int> DBusMenuServer::AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors) {
    QList<int> updatesNeeded;
    // Only noted in the loop, so the handler runs once even if the root is listed twice, and the
    // other ids are checked against the entries from before the refresh.
    bool root = false;
    for (const int id : ids) {
        if (id == 0)
            root = true;
        else if (indexOf(id) < 0)
            idErrors.append(id);
    }
    if (root && refreshForShowing())
        updatesNeeded.append(0);
    return updatesNeeded;
}

} // namespace perch::tray
