#include "agent/MainInterface.h"

#include "agent/AgentDiagnostics.h"
#include "agent/AgentTimings.h"
#include "agent/PerchAppCntlr.h"
#include "agent/PerchApp_Utility.h"
#include "panel/VersionPanel.h"
#include "platform/appleevents/AppleEventManager.h"
#include "platform/core/Bundle.h"
#include "platform/system/Application.h"

bool loadMainInterface(perch::Application& application) {
    // The agent's bus name is the lock that keeps a second agent from the same place (a second
    // autostart entry, a double click) from polling and launching beside the first.
    if (const perch::AppleEventManager* manager = perch::AppleEventManager::shared();
        manager && manager->busNameOwnedByAnother())
        return false;
    // The controller, and with it the panel, lives as long as the application object.
    auto* controller = new PerchAppCntlr;
    controller->setParent(&application);
    controller->setButtonWatcherTimings(buttonWatcherTimingsFrom(perch::Bundle::main()));
    controller->setLinkTimings(linkTimingsFrom(perch::Bundle::main()));
    controller->init();
    controller->setVersionPanel(
        std::make_unique<perch::panel::VersionPanel>(perch::panel::VersionPanel::Source{
            &PerchApp_Utility::mainAppString, &PerchApp_Utility::stringFromInfoDict}));
    application.setDelegate(controller);
    controller->awakeFromNib();
    // Owned by the controller; a bus that refuses the object leaves the agent as it is.
    new AgentDiagnostics(controller);
    return true;
}
