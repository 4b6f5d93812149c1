#include "StatusItem.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QSystemTrayIcon>

namespace perch {

Q_LOGGING_CATEGORY(lcStatusItem, "perch.statusitem", QtWarningMsg)

std::unique_ptr<StatusItem> StatusItem::statusItemWithLength(double length) {
    Q_UNUSED(length); // trays size their items themselves
    return std::unique_ptr<StatusItem>(new StatusItem);
}

StatusItem::StatusItem() {
    // The offscreen platform has no tray; the item then keeps its state only.
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        mTray = new QSystemTrayIcon(this);
}

StatusItem::~StatusItem() = default;

void StatusItem::setImage(const std::optional<NamedImage>& image) {
    mImageName = image ? image->name : QString();
    qCDebug(lcStatusItem) << "status image:" << (mImageName.isEmpty() ? "(none)" : mImageName);
    if (!mTray)
        return;
    mTray->setIcon(image ? image->icon : QIcon());
    if (image && !mTray->isVisible())
        mTray->show();
}

void StatusItem::setMenu(QMenu* menu) {
    mMenu = menu;
    if (mTray)
        mTray->setContextMenu(menu);
}

void StatusItem::setToolTip(const QString& toolTip) {
    mToolTip = toolTip;
    if (mTray)
        mTray->setToolTip(toolTip);
}

} // namespace perch
