#pragma once

#include "platform/tray/BusExport.h"

#include <QByteArray>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QIcon>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPoint>

#include <functional>
#include <optional>

namespace perch::tray {

// One picture of an icon as org.kde.StatusNotifierItem sends it, (iiay): ARGB32 pixels in network
// byte order, row by row.
struct SniIconPixmap {
    int width = 0;
    int height = 0;
    QByteArray bytes;
};
using SniIconPixmaps = QList<SniIconPixmap>;

// The item's tool tip, (sa(iiay)ss): icon name, icon pictures, title and description.
struct SniToolTip {
    QString iconName;
    SniIconPixmaps pixmaps;
    QString title;
    QString description;
};

// icon at each of the sizes trays draw tray icons at (16, 22, 24, 32, 48 and 64 pixels).
SniIconPixmaps sniIconPixmaps(const QIcon& icon);

QDBusArgument& operator<<(QDBusArgument& argument, const SniIconPixmap& pixmap);
const QDBusArgument& operator>>(const QDBusArgument& argument, SniIconPixmap& pixmap);
QDBusArgument& operator<<(QDBusArgument& argument, const SniToolTip& toolTip);
const QDBusArgument& operator>>(const QDBusArgument& argument, SniToolTip& toolTip);

// The org.kde.StatusNotifierItem object: the properties a tray host reads and the requests it
// makes. The item is a menu (ItemIsMenu): hosts open the menu named by Menu on a click.
class StatusNotifierItem : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconThemePath READ iconThemePath)
    Q_PROPERTY(QString IconName READ iconName)
    Q_PROPERTY(perch::tray::SniIconPixmaps IconPixmap READ iconPixmap)
    Q_PROPERTY(QString OverlayIconName READ emptyName)
    Q_PROPERTY(perch::tray::SniIconPixmaps OverlayIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionIconName READ emptyName)
    Q_PROPERTY(perch::tray::SniIconPixmaps AttentionIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionMovieName READ emptyName)
    Q_PROPERTY(perch::tray::SniToolTip ToolTip READ toolTip)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)

public:
    static constexpr const char* kObjectPath = "/StatusNotifierItem";

    StatusNotifierItem(QString id, QDBusObjectPath menu, QObject* parent = nullptr);
    ~StatusNotifierItem() override;

    // Serves this object at kObjectPath on connection; false when the path is taken.
    bool exportOn(QDBusConnection connection);

    void setTitle(const QString& title);
    void setIcon(const QIcon& icon);
    void setToolTip(const QString& toolTip);
    // Called on a host's Activate, SecondaryActivate or ContextMenu, with the place it names.
    void setOnClick(std::function<void(QPoint)> handler) { mOnClick = std::move(handler); }

    QString category() const { return QStringLiteral("Hardware"); }
    QString id() const { return mId; }
    QString title() const { return mTitle; }
    QString status() const { return QStringLiteral("Active"); }
    int windowId() const { return 0; }
    QString iconThemePath() const { return {}; }
    QString iconName() const { return {}; }
    // Drawn at the first read after setIcon: an item no host reads keeps no picture.
    SniIconPixmaps iconPixmap() const;
    QString emptyName() const { return {}; }
    SniIconPixmaps noPixmaps() const { return {}; }
    SniToolTip toolTip() const;
    bool itemIsMenu() const { return true; }
    QDBusObjectPath menu() const { return mMenu; }

public slots:
    void ContextMenu(int x, int y);
    void Activate(int x, int y);
    void SecondaryActivate(int x, int y);
    void Scroll(int delta, const QString& orientation);

signals:
    void NewTitle();
    void NewIcon();
    void NewAttentionIcon();
    void NewOverlayIcon();
    void NewToolTip();
    void NewStatus(const QString& status);

private:
    void click(int x, int y);

    BusExport mExport;
    QString mId;
    QString mTitle;
    QString mToolTip;
    QIcon mIcon;
    mutable std::optional<SniIconPixmaps> mIconPixmaps;
    QDBusObjectPath mMenu;
    std::function<void(QPoint)> mOnClick;
};

} // namespace perch::tray

Q_DECLARE_METATYPE(perch::tray::SniIconPixmap)
Q_DECLARE_METATYPE(perch::tray::SniToolTip)
