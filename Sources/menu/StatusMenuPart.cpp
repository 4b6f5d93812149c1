// The part's life: the status item and its menu made at start-up, and given up at quit.
#include "menu/StatusMenuPart.h"

#include "menu/PreferencesWatcher.h"
#include "platform/ui/NamedImage.h"
#include "platform/ui/StatusItem.h"

#include <QPixmap>

namespace perch::menu {

StatusMenuPart::StatusMenuPart(AgentState& state, const Bundle* ownBundle, Callbacks callbacks)
    : mState(state), mOwnBundle(ownBundle), mCallbacks(std::move(callbacks)) {}

// Defined here because the header only forward-declares StatusItem and PreferencesWatcher, and the
// unique_ptr members need the complete types to delete them.
StatusMenuPart::~StatusMenuPart() = default;

// Has to run before createDefaultMenuItem, which dereferences the blank image made here.
void StatusMenuPart::createStatusItem(const QString& imageName, const QString& toolTip) {
    mStatusItem = StatusItem::statusItemWithLength(StatusItem::kVariableLength);
    mStatusItemMenu.clear();
    mHasMenu = true;
    mDammyImage = std::make_unique<QPixmap>(16, 16);
    // A new QPixmap has undefined contents until it is filled.
    mDammyImage->fill(Qt::transparent);
    // Comes after mStatusItem is set, since setStatusImage does nothing without a status item.
    setStatusImage(imageName);
    mStatusItem->setHighlightMode(true);
    mStatusItem->setMenuNeedsUpdate([this] { menuNeedsUpdate(); });
    if (!toolTip.isEmpty())
        mStatusItem->setToolTip(toolTip);
}

void StatusMenuPart::setStatusImage(const QString& imageName) {
    if (mStatusItem)
        mStatusItem->setImage(NamedImage::imageNamed(imageName, mOwnBundle));
}

void StatusMenuPart::releaseMenu() {
    mDefFoaMItem.reset();
    mDef01MItem.reset();
    mDef0301MItem.reset();
    mDef0302MItem.reset();
    mDammyImage.reset();
    mStatusItemMenu.clear();
    mHasMenu = false;
    if (mStatusItem) {
        // The handler set in createStatusItem captures this; an empty one takes its place, so an
        // opening no longer reaches menuNeedsUpdate.
        mStatusItem->setMenuNeedsUpdate({});
        mStatusItem->setMenuEntries({});
    }
    mPreferencesWatcher.reset();
}

} // namespace perch::menu
