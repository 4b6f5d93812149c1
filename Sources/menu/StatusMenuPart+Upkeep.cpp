// The status menu kept current for trays, which draw the layout they already hold: rebuilt from
// the preferences file at start-up and whenever the file changes, its enabling recomputed when
// the state it depends on changes, and published to the status item after each of these and
// after each opening.
#include "menu/StatusMenuPart.h"

#include "menu/MenuEntries.h"
#include "menu/MenuLog.h"
#include "menu/PreferencesWatcher.h"
#include "platform/system/RunLoopMode.h"
#include "platform/ui/StatusItem.h"

#include <QAction>
#include <QMenu>

namespace perch::menu {

void StatusMenuPart::watchPreferences() {
    mPreferencesWatcher = std::make_unique<PreferencesWatcher>(mCallbacks.preferencesPath);
    mPreferencesWatcher->setOnChange([this] { return preferencesChanged(); });
}

bool StatusMenuPart::preferencesChanged() {
    // Not while an alert is up: the handler of a choice may be waiting under it with its item.
    // The watcher asks again shortly.
    if (!RunLoopMode::isDefault())
        return false;
    qCDebug(lcMenu) << "the preferences file changed: the menu is rebuilt";
    rebuildMenuFromPreferences();
    return true;
}

void StatusMenuPart::rebuildMenuFromPreferences() {
    if (!mStatusItemMenu)
        return;
    trimMenu();
    noteSettingsRead();
    checkAppDataPlist(true);
    updateMenuItems();
    publishMenu();
}

void StatusMenuPart::noteSettingsRead() {
    if (mPreferencesWatcher)
        mPreferencesWatcher->noteRead();
}

void StatusMenuPart::menuStateChanged() {
    if (!mStatusItemMenu)
        return;
    updateMenuItems();
    publishMenu();
}

void StatusMenuPart::publishMenu() {
    if (!mStatusItem || !mStatusItemMenu)
        return;
    mStatusItem->setMenuEntries(
        menuEntries(*mStatusItemMenu, [this](const QString& key) { chooseMenuItem(key); }));
}

void StatusMenuPart::chooseMenuItem(const QString& key) {
    if (!mStatusItemMenu)
        return;
    for (const auto& [itemKey, item] : keyedItems(*mStatusItemMenu)) {
        if (itemKey == key) {
            item->trigger(); // nothing when the item cannot be chosen now
            return;
        }
    }
    qCInfo(lcMenu).noquote() << "choice of" << key << "dropped: the menu no longer holds it";
}

} // namespace perch::menu
