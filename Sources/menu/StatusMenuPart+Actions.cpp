// What choosing a menu item does: quit, the version, the main application, or a scan job, done
// by the running main application or by the agent itself.
#include "menu/StatusMenuPart.h"

#include "menu/JobMenuItems.h"
#include "menu/MenuLog.h"
#include "platform/system/RunLoopMode.h"

#include <QAction>

namespace perch::menu {

void StatusMenuPart::selectedAction(QAction* sender) {
    if (!sender)
        return;
    const std::optional<ItemRole> role = itemRole(*sender);
    if (!role)
        return;
    // While an alert is up, a choice that reaches the agent from a tray host is dropped: the
    // alert asks for an answer first. (A wait for the main application's reply runs no event
    // loop: a choice made meanwhile reaches the agent once the wait is over, and is acted on.)
    if (!RunLoopMode::isDefault()) {
        qCInfo(lcMenu) << "choice" << role->tag() << "dropped: an alert is up";
        return;
    }
    const QString mainAppPath = mCallbacks.mainAppPath();
    if (mainAppPath.isEmpty() && role->kind != ItemRole::CloseApp) {
        mCallbacks.showAlert();
        return;
    }
    switch (role->kind) {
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
        mCallbacks.sendScan(role->jobNumber);
        return;
    }
    mCallbacks.launchForJob(role->jobNumber);
}

} // namespace perch::menu
