#pragma once

#include "platform/tray/BusExport.h"

#include "platform/tray/DBusMenuTypes.h"
#include "platform/tray/MenuEntry.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusContext>
#include <QHash>
#include <QImage>
#include <QObject>

#include <functional>
#include <optional>
#include <vector>

namespace perch::tray {

// A com.canonical.dbusmenu server of a flat menu: the root (id 0) and one item per entry, served
// from the entries last published. Ids are given by entry key and kept while the key stays.
// Requests about ids it does not know are answered with org.freedesktop.DBus.Error.InvalidArgs;
// events for them, for separators and for disabled entries change nothing.
class DBusMenuServer : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString TextDirection READ textDirection)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QStringList IconThemePath READ iconThemePath)

public:
    static constexpr const char* kObjectPath = "/MenuBar";

    explicit DBusMenuServer(QObject* parent = nullptr);
    ~DBusMenuServer() override;

    // Serves this object at kObjectPath on connection; false when the path is taken.
    bool exportOn(QDBusConnection connection);

    // Publishes entries. A change of the entries' order or set emits LayoutUpdated with a new
    // revision; a change of labels, enabling or pictures alone emits ItemsPropertiesUpdated for
    // the entries concerned; entries as they were emit nothing.
    void setEntries(MenuEntries entries);
    const MenuEntries& entries() const { return mEntries; }
    // The entries as served: each picture is the square one sent as icon-data (dimmed when the
    // entry is disabled), as the entry's picture; a menu drawn from them shows what hosts show.
    MenuEntries servedEntries() const;
    // Called on AboutToShow of the root, before it is answered: the owner brings the entries up
    // to date there.
    void setAboutToShow(std::function<void()> handler) { mAboutToShow = std::move(handler); }

    uint revision() const { return mRevision; }
    uint version() const { return 3; }
    QString textDirection() const;
    QString status() const { return QStringLiteral("normal"); }
    QStringList iconThemePath() const { return {}; }

public slots:
    uint GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                   perch::tray::DBusMenuLayoutItem& layout);
    perch::tray::DBusMenuItemPropertiesList GetGroupProperties(const QList<int>& ids,
                                                               const QStringList& propertyNames);
    QDBusVariant GetProperty(int id, const QString& name);
    void Event(int id, const QString& eventId, const QDBusVariant& data, uint timestamp);
    QList<int> EventGroup(const perch::tray::DBusMenuEventList& events);
    bool AboutToShow(int id);
    QList<int> AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors);

signals:
    void ItemsPropertiesUpdated(const perch::tray::DBusMenuItemPropertiesList& updatedProps,
                                const perch::tray::DBusMenuItemPropertyNamesList& removedProps);
    void LayoutUpdated(uint revision, int parent);
    void ItemActivationRequested(int id, uint timestamp);

private:
    // What is served for one entry: its id and picture as sent.
    struct Served {
        int id = 0;
        QImage image;
        mutable QByteArray png; // made when first asked for
    };

    // The index of the entry with id; -1 when none.
    int indexOf(int id) const;
    QVariantMap properties(int index, const QStringList& names) const;
    QVariantMap rootProperties(const QStringList& names) const;
    DBusMenuLayoutItem node(int index, const QStringList& names) const;
    // The root with every item and all their properties, as hosts ask for it, marshalled once
    // for the entries as they stand.
    const DBusMenuLayoutItem& wholeLayout();
    // Runs the entry's choice for a "clicked" event; false when there is no entry with id.
    bool handleEvent(int id, const QString& eventId);
    // Runs the owner's handler once; whether the revision moved meanwhile.
    bool refreshForShowing();
    void unknownId(int id);

    BusExport mExport;
    MenuEntries mEntries;
    std::vector<Served> mServed;
    QHash<int, int> mIndexById;
    QHash<QString, int> mIdByKey;
    int mNextId = 1;
    uint mRevision = 1;
    std::optional<DBusMenuLayoutItem> mWholeLayout; // none until asked for after a change
    std::function<void()> mAboutToShow;
};

} // namespace perch::tray
