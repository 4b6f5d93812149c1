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

#include <QApplication>

namespace perch::menu {

void StatusMenuPart::watchPreferences() {
    mPreferencesWatcher = std::make_unique<PreferencesWatcher>(mCallbacks.preferencesPath);
    mPreferencesWatcher->setOnChange([this] { return preferencesChanged(); });
}

bool StatusMenuPart::preferencesChanged() {
    // Not while an alert is up: the handler of a choice may be waiting under it. The watcher asks
    // again shortly.
    if (!RunLoopMode::isDefault())
        return false;
    qCDebug(lcMenu) << "the preferences file changed: the menu is rebuilt";
    rebuildMenuFromPreferences();
    return true;
}

void StatusMenuPart::rebuildMenuFromPreferences() {
    if (!mHasMenu)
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
    if (!mHasMenu)
        return;
    updateMenuItems();
    publishMenu();
}

void StatusMenuPart::publishMenu() {
    if (!mStatusItem || !mHasMenu)
        return;
    // Titles are measured in the font the desktop sets for menus.
    mStatusItem->setMenuEntries(
        menuEntries(mStatusItemMenu, QApplication::font("QMenu"),
                    [this](const ItemRole& role) { selectedAction(role); }));
}

} // namespace perch::menu
