// Whether the main application runs from the located place.
#include "PerchAppCntlr.h"

#include "PerchApp_Utility.h"

bool PerchAppCntlr::checkLaunchedMainApp() {
    const QString path = PerchApp_Utility::getMainAppPath();
    for (const QVariantMap& app : perch::Workspace::shared().launchedApplications()) {
        if (!path.isEmpty() && path == app.value(perch::Workspace::kApplicationPath).toString()) {
            // Its end is reported only for processes the workspace watches.
            perch::Workspace::shared().watchProcess(static_cast<pid_t>(
                app.value(perch::Workspace::kApplicationProcessIdentifier).toLongLong()));
            return true;
        }
    }
    return false;
}
