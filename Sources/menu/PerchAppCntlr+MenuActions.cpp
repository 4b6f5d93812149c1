// What choosing a menu item does: quit, the version, the main application, or a scan job, done
// by the running main application or by the agent itself.
#include "PerchAppCntlr.h"

#include "JobMenuItems.h"
#include "PerchApp_Utility.h"
#include "RunLoopMode.h"

#include <QAction>
#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcMenuActions, "perch.menu", QtWarningMsg)
} // namespace

namespace menu = perch::menu;

void PerchAppCntlr::selectedAction(QAction* sender) {
    if (!sender)
        return;
    const std::optional<menu::ItemRole> role = menu::itemRole(*sender);
    if (!role)
        return;
    // While the agent waits for the main application, or an alert is up, a choice that reaches
    // it from a tray host is dropped: acting on it would start a second wait inside the first.
    if (!perch::RunLoopMode::isDefault()) {
        qCInfo(lcMenuActions) << "choice" << role->tag() << "dropped: the agent is waiting";
        return;
    }
    const QString mainAppPath = PerchApp_Utility::getMainAppPath();
    if (mainAppPath.isEmpty() && role->kind != menu::ItemRole::CloseApp) {
        showAlert();
        return;
    }
    switch (role->kind) {
    case menu::ItemRole::VersionInfo:
        if (mOpenAppStatus)
            transVersionPanelInfo();
        else
            openVersionPanel();
        return;
    case menu::ItemRole::LaunchApp:
        if (mOpenAppStatus)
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
    if (mOpenAppStatus) {
        transScanInfo(role->jobNumber);
        return;
    }
    mScanModeNum = role->jobNumber;
    launchMainApp();
}
