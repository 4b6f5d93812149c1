// What choosing a menu item does: quit, the version, the main application, or a scan job, done
// by the running main application or by the agent itself.
#include "menu/StatusMenuPart.h"

#include "menu/MenuLog.h"
#include "platform/system/RunLoopMode.h"

#include <algorithm>

namespace perch::menu {

void StatusMenuPart::selectedAction(ItemRole role) {
    // A choice comes from the event loop, after the tray's request was answered: the menu may
    // have changed since. Only an item it still holds, and that can be chosen now, acts.
    const auto held = std::find_if(mStatusItemMenu.begin(), mStatusItemMenu.end(),
                                   [&role](const MenuItem& item) { return item.role == role; });
    if (held == mStatusItemMenu.end() || !held->enabled) {
        qCInfo(lcMenu) << "choice" << role.tag() << "dropped: the menu holds no such item now";
        return;
    }
    // While an alert is up, a choice that reaches the agent from a tray host is dropped: the
    // alert asks for an answer first. (A wait for the main application's reply runs no event
    // loop: a choice made meanwhile reaches the agent once the wait is over, and is acted on.)
    if (!RunLoopMode::isDefault()) {
        qCInfo(lcMenu) << "choice" << role.tag() << "dropped: an alert is up";
        return;
    }
    const QString mainAppPath = mCallbacks.mainAppPath();
    if (mainAppPath.isEmpty() && role.kind != ItemRole::CloseApp) {
        mCallbacks.showAlert();
        return;
    }
    switch (role.kind) {
    case ItemRole::VersionInfo:
        if (mState.mOpenAppStatus)
            mCallbacks.sendVersionPanel();
        else
            mCallbacks.openVersionPanel();
        return;
    case ItemRole::LaunchApp:
        if (mState.mOpenAppStatus)
            mCallbacks.activateMainApp();
        else
            mCallbacks.launchMainApp();
        return;
    case ItemRole::CloseApp:
        mCallbacks.quit();
        return;
    case ItemRole::Job:
        break;
    }
    if (mState.mOpenAppStatus) {
        mCallbacks.sendScan(role.jobNumber);
        return;
    }
    mCallbacks.launchForJob(role.jobNumber);
}

} // namespace perch::menu
