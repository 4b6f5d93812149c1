/*
 * Passes each setting on to the tray item it owns, and keeps the image name and tool tip so that
 * they can be read back.
 */
#include "platform/ui/StatusItem.h"

#include "platform/tray/TrayItem.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLoggingCategory>

namespace perch {

Q_LOGGING_CATEGORY(lcStatusItem, "perch.statusitem", QtWarningMsg)

std::unique_ptr<StatusItem> StatusItem::statusItemWithLength(double length) {
    Q_UNUSED(length); // trays size their items themselves
    return std::unique_ptr<StatusItem>(new StatusItem);
}

// The application's name and display name are read once, here, so they must be set before the item
// is made.
StatusItem::StatusItem()
    : mTray(std::make_unique<tray::TrayItem>(QCoreApplication::applicationName())) {
    mTray->setTitle(QGuiApplication::applicationDisplayName());
}

// Defaulted here because the header only declares TrayItem, and unique_ptr needs the full type to
// delete it.
StatusItem::~StatusItem() = default;

void StatusItem::setImage(const std::optional<NamedImage>& image) {
    mImageName = image ? image->name() : QString();
    qCDebug(lcStatusItem) << "status image:" << (mImageName.isEmpty() ? "(none)" : mImageName);
    // A null icon replaces the earlier one when there is no image.
    mTray->setIcon(image ? image->icon() : QIcon());
}

void StatusItem::setMenuNeedsUpdate(std::function<void()> handler) {
    mTray->setMenuAboutToShow(std::move(handler));
}

void StatusItem::setMenuEntries(tray::MenuEntries entries) {
    mTray->setMenuEntries(std::move(entries));
}

void StatusItem::setToolTip(const QString& toolTip) {
    mToolTip = toolTip;
    mTray->setToolTip(toolTip);
}

} // namespace perch
