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
    const std::int64_t tag = menu::itemTag(*sender);
    // While the agent waits for the main application, or an alert is up, a choice that reaches
    // it from a tray host is dropped: acting on it would start a second wait inside the first.
    if (!perch::RunLoopMode::isDefault()) {
        qCInfo(lcMenuActions) << "choice" << tag << "dropped: the agent is waiting";
        return;
    }
    const QString mainAppPath = PerchApp_Utility::getMainAppPath();
    if (mainAppPath.isEmpty() && tag != menu::kCloseAppTag) {
        showAlert();
        return;
    }
    switch (tag) {
    case menu::kVersionInfoTag:
        if (mOpenAppStatus)
            transVersionPanelInfo();
        else
            openVersionPanel();
        return;
    case menu::kLaunchAppTag:
        if (mOpenAppStatus)
            transAppActiveWindowInfo();
        else
            launchMainApp();
        return;
    case menu::kCloseAppTag:
        if (perch::Application* app = perch::Application::shared())
            app->terminate(this);
        return;
    default:
        break;
    }
    // Every job item's tag came from a 32-bit job number, so the number fits again.
    const auto jobNumber = static_cast<std::int32_t>(tag - menu::kJobTagBase);
    if (mOpenAppStatus) {
        transScanInfo(jobNumber);
        return;
    }
    mScanModeNum = jobNumber;
    launchMainApp();
}
