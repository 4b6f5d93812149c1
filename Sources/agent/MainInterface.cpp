#include "MainInterface.h"

#include "AgentDiagnostics.h"
#include "Application.h"
#include "PerchAppCntlr.h"
#include "PerchApp_AboutWindow.h"

void loadMainInterface(perch::Application& application) {
    // Both live as long as the application object.
    auto* controller = new PerchAppCntlr;
    controller->setParent(&application);
    if (!controller->init())
        return;
    auto* panel = new PerchApp_AboutWindow;
    QObject::connect(&application, &QObject::destroyed, panel, &QObject::deleteLater);
    controller->mVersionPanel = panel;
    application.setDelegate(controller);
    controller->awakeFromNib();
    // Owned by the controller; a bus that refuses the object leaves the agent as it is.
    new AgentDiagnostics(controller);
}
