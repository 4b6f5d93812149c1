// Whether the main application runs from the located place.
#include "agent/PerchAppCntlr.h"

#include "agent/PerchApp_Utility.h"

bool PerchAppCntlr::checkLaunchedMainApp() {
    const QString path = mUtility.getMainAppPath();
    if (path.isEmpty())
        return false;
    bool running = false;
    for (const QVariantMap& app : perch::Workspace::shared().launchedApplications()) {
        if (path != app.value(perch::Workspace::kApplicationPath).toString())
            continue;
        // Each of its processes counts: the main application has ended when all of them have.
        perch::Workspace::shared().watchProcess(
            static_cast<pid_t>(
                app.value(perch::Workspace::kApplicationProcessIdentifier).toLongLong()),
            path);
        running = true;
    }
    return running;
}
