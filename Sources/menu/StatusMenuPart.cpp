// The part's life: the status item and its menu made at start-up, and given up at quit.
#include "menu/StatusMenuPart.h"

#include "menu/PreferencesWatcher.h"
#include "platform/ui/NamedImage.h"
#include "platform/ui/StatusItem.h"
#include "platform/ui/StatusMenu.h"

#include <QAction>
#include <QMenu>
#include <QPixmap>

namespace perch::menu {

namespace {
// Gives up object once control is back in the event loop.
template <typename T> void releaseLater(std::unique_ptr<T>& object) {
    if (object)
        object.release()->deleteLater();
}
} // namespace

StatusMenuPart::StatusMenuPart(AgentState& state, const Bundle* ownBundle, Callbacks callbacks)
    : mState(state), mOwnBundle(ownBundle), mCallbacks(std::move(callbacks)) {}

StatusMenuPart::~StatusMenuPart() = default;

void StatusMenuPart::createStatusItem(const QString& imageName, const QString& toolTip) {
    mStatusItem = StatusItem::statusItemWithLength(StatusItem::kVariableLength);
    mStatusItemMenu = std::make_unique<StatusMenu>();
    mDammyImage = std::make_unique<QPixmap>(16, 16);
    mDammyImage->fill(Qt::transparent);
    setStatusImage(imageName);
    mStatusItem->setHighlightMode(true);
    mStatusItem->setMenu(mStatusItemMenu.get());
    if (!toolTip.isEmpty())
        mStatusItem->setToolTip(toolTip);
    connect(mStatusItemMenu.get(), &QMenu::aboutToShow, this,
            [this] { menuNeedsUpdate(mStatusItemMenu.get()); });
}

void StatusMenuPart::setStatusImage(const QString& imageName) {
    if (mStatusItem)
        mStatusItem->setImage(NamedImage::imageNamed(imageName, mOwnBundle));
}

void StatusMenuPart::releaseMenu() {
    releaseLater(mDefFoaMItem);
    releaseLater(mDef01MItem);
    releaseLater(mDef0301MItem);
    releaseLater(mDef0302MItem);
    mDammyImage.reset();
    if (mStatusItem)
        mStatusItem->setMenu(nullptr);
    releaseLater(mStatusItemMenu);
    mPreferencesWatcher.reset();
}

} // namespace perch::menu
