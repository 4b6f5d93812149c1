#include "StatusItem.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMenu>
#include <QSystemTrayIcon>

namespace perch {

Q_LOGGING_CATEGORY(lcStatusItem, "perch.statusitem", QtWarningMsg)

std::unique_ptr<StatusItem> StatusItem::statusItemWithLength(double length) {
    Q_UNUSED(length); // trays size their items themselves
    return std::unique_ptr<StatusItem>(new StatusItem);
}

StatusItem::StatusItem() {
    // The offscreen platform has no tray; the item then keeps its state only.
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        return;
    mTray = new QSystemTrayIcon(this);
    // A click opens the menu, as the context-menu click does.
    connect(mTray, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason why) {
                if (why == QSystemTrayIcon::Trigger && mMenu)
                    mMenu->popup(QCursor::pos());
            });
}

StatusItem::~StatusItem() = default;

void StatusItem::setImage(const std::optional<NamedImage>& image) {
    mImageName = image ? image->name() : QString();
    qCDebug(lcStatusItem) << "status image:" << (mImageName.isEmpty() ? "(none)" : mImageName);
    if (!mTray)
        return;
    mTray->setIcon(image ? image->icon() : QIcon());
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
