// What choosing a menu item does: quit, the version, the main application, or a scan job, done
// by the running main application or by the agent itself.
#include "agent/PerchAppCntlr.h"

#include "agent/PerchApp_Utility.h"
#include "menu/JobMenuItems.h"
#include "menu/MenuLog.h"
#include "platform/system/RunLoopMode.h"

#include <QAction>

namespace menu = perch::menu;

void PerchAppCntlr::selectedAction(QAction* sender) {
    if (!sender)
        return;
    const std::optional<menu::ItemRole> role = menu::itemRole(*sender);
    if (!role)
        return;
    // While an alert is up, a choice that reaches the agent from a tray host is dropped: the
    // alert asks for an answer first. (A wait for the main application's reply runs no event
    // loop: a choice made meanwhile reaches the agent once the wait is over, and is acted on.)
    if (!perch::RunLoopMode::isDefault()) {
        qCInfo(lcMenu) << "choice" << role->tag() << "dropped: an alert is up";
        return;
    }
    const QString mainAppPath = PerchApp_Utility::getMainAppPath();
    if (mainAppPath.isEmpty() && role->kind != menu::ItemRole::CloseApp) {
        showAlert();
        return;
    }
    switch (role->kind) {
    case menu::ItemRole::VersionInfo:
        if (mState->mOpenAppStatus)
            transVersionPanelInfo();
        else
            openVersionPanel();
        return;
    case menu::ItemRole::LaunchApp:
        if (mState->mOpenAppStatus)
            transAppActiveWindowInfo();
        else
            launchMainApp();
        return;
    case menu::ItemRole::CloseApp:
        if (perch::Application* app = perch::Application::shared())
            app->terminate(this);
        return;
    case menu::ItemRole::Job:
        break;
    }
    if (mState->mOpenAppStatus) {
        transScanInfo(role->jobNumber);
        return;
    }
    mState->mScanModeNum = role->jobNumber;
    launchMainApp();
}
