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

#include <QPixmapCache>

namespace {

// Qt keeps what icons draw in its pixmap cache, under keys of each icon object, until the cache
// is full (10 MiB unless set). The menu's pictures are made anew at each rebuild, so over a long
// session the cache would fill with drawings of icons long gone. What the tray item and the menu
// show at once, at every size trays ask for, fits several times in this.
constexpr int kPixmapCacheKiB = 512;

} // namespace

bool loadMainInterface(perch::Application& application) {
    // The agent's bus name is the lock that keeps a second agent from the same place (a second
    // autostart entry, a double click) from polling and launching beside the first.
    const perch::Bundle* own = perch::Bundle::main();
    if (const perch::AppleEventManager* manager = perch::AppleEventManager::shared(own);
        manager && manager->busNameOwnedByAnother())
        return false;
    QPixmapCache::setCacheLimit(kPixmapCacheKiB);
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
