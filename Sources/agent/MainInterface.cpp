#include "MainInterface.h"

#include "AgentDiagnostics.h"
#include "AppleEventManager.h"
#include "Application.h"
#include "PerchAppCntlr.h"
#include "PerchApp_AboutWindow.h"

bool loadMainInterface(perch::Application& application) {
    // The agent's bus name is the lock that keeps a second agent from the same place (a second
    // autostart entry, a double click) from polling and launching beside the first.
    if (const perch::AppleEventManager* manager = perch::AppleEventManager::shared();
        manager && manager->busNameOwnedByAnother())
        return false;
    // Both live as long as the application object.
    auto* controller = new PerchAppCntlr;
    controller->setParent(&application);
    controller->init();
    auto* panel = new PerchApp_AboutWindow;
    QObject::connect(&application, &QObject::destroyed, panel, &QObject::deleteLater);
    controller->mVersionPanel = panel;
    application.setDelegate(controller);
    controller->awakeFromNib();
    // Owned by the controller; a bus that refuses the object leaves the agent as it is.
    new AgentDiagnostics(controller);
    return true;
}
