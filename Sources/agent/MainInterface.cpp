#include "agent/MainInterface.h"

#include "agent/AgentDiagnostics.h"
#include "agent/AgentTimings.h"
#include "agent/ButtonWatcher.h"
#include "agent/PerchAppCntlr.h"
#include "agent/VersionPanelSource.h"
#include "link/MainAppLink.h"
#include "platform/appleevents/AppleEventManager.h"
#include "platform/core/Bundle.h"
#include "platform/system/Application.h"

bool loadMainInterface(perch::Application& application) {
    // The agent's bus name is the lock that keeps a second agent from the same place (a second
    // autostart entry, a double click) from polling and launching beside the first.
    const perch::Bundle* own = perch::Bundle::main();
    if (const perch::AppleEventManager* manager = perch::AppleEventManager::shared(own);
        manager && manager->busNameOwnedByAnother())
        return false;
    // The controller, and with it the panel, lives as long as the application object.
    auto* controller = new PerchAppCntlr(own ? std::optional<perch::Bundle>(*own) : std::nullopt);
    controller->setParent(&application);
    controller->watcher().setTimings(buttonWatcherTimingsFrom(own));
    controller->link().setTimings(linkTimingsFrom(own));
    controller->init();
    controller->setVersionPanel(
        std::make_unique<perch::panel::VersionPanel>(versionPanelSource(controller->locator())));
    application.setDelegate(controller);
    controller->awakeFromNib();
    // Owned by the controller; a bus that refuses the object leaves the agent as it is.
    new AgentDiagnostics(controller);
    return true;
}
