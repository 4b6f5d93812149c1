// The status menu kept current for trays, which draw the layout they already hold: rebuilt from
// the preferences file at start-up and whenever the file changes, its enabling recomputed when
// the state it depends on changes, and published to the status item after each of these and
// after each opening.
#include "agent/PerchAppCntlr.h"

#include "agent/PerchApp_Utility.h"
#include "menu/MenuEntries.h"
#include "menu/MenuLog.h"
#include "menu/PreferencesWatcher.h"
#include "platform/system/RunLoopMode.h"
#include "platform/ui/StatusItem.h"

#include <QAction>
#include <QMenu>

namespace menu = perch::menu;

void PerchAppCntlr::watchPreferences() {
    mPreferencesWatcher =
        std::make_unique<menu::PreferencesWatcher>([] { return PerchApp_Utility::getPlistPath(); });
    mPreferencesWatcher->setOnChange([this] { return preferencesChanged(); });
}

bool PerchAppCntlr::preferencesChanged() {
    // Not while an alert is up: the handler of a choice may be waiting under it with its item.
    // The watcher asks again shortly.
    if (!perch::RunLoopMode::isDefault())
        return false;
    qCDebug(lcMenu) << "the preferences file changed: the menu is rebuilt";
    rebuildMenuFromPreferences();
    return true;
}

void PerchAppCntlr::rebuildMenuFromPreferences() {
    if (!mStatusItemMenu)
        return;
    trimMenu();
    noteSettingsRead();
    checkAppDataPlist(true);
    updateMenuItems();
    publishMenu();
}

void PerchAppCntlr::noteSettingsRead() {
    if (mPreferencesWatcher)
        mPreferencesWatcher->noteRead();
}

void PerchAppCntlr::menuStateChanged() {
    if (!mStatusItemMenu)
        return;
    updateMenuItems();
    publishMenu();
}

void PerchAppCntlr::publishMenu() {
    if (!mStatusItem || !mStatusItemMenu)
        return;
    mStatusItem->setMenuEntries(
        menu::menuEntries(*mStatusItemMenu, [this](const QString& key) { chooseMenuItem(key); }));
}

void PerchAppCntlr::chooseMenuItem(const QString& key) {
    if (!mStatusItemMenu)
        return;
    for (const auto& [itemKey, item] : menu::keyedItems(*mStatusItemMenu)) {
        if (itemKey == key) {
            item->trigger(); // nothing when the item cannot be chosen now
            return;
        }
    }
    qCInfo(lcMenu).noquote() << "choice of" << key << "dropped: the menu no longer holds it";
}
