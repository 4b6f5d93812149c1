#pragma once

#include "agent/ButtonWatcherTimings.h"
#include "agent/PerchApp_Utility.h"
#include "link/LinkTimings.h"
#include "login/LoginItems.h"
#include "menu/MenuImages.h"
#include "menu/MenuModel.h"
#include "platform/appleevents/AppleEvent.h"
#include "platform/core/Value.h"
#include "platform/system/Application.h"
#include "platform/workspace/Workspace.h"
#include "state/AgentState.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QMenu;
class QTimer;
namespace perch {
namespace agent {
class ButtonWatcher;
}
namespace link {
class MainAppLink;
}
namespace panel {
class VersionPanel;
}
namespace menu {
class StatusMenuPart;
}
} // namespace perch

// The agent's one controller: it makes the agent's parts (the button watcher, the main application
// link, the status menu, the login items, the version panel), hands them the shared state, wires
// them to each other and runs the start-up and quit sequences. Its operations keep their names,
// each a short delegation to the part that does it.
class PerchAppCntlr : public QObject, public perch::ApplicationDelegate {
    Q_OBJECT

public:
    // The controller of the agent whose bundle is ownBundle (nullopt when it lies in none); it
    // works on state, which it shares with whoever made it.
    explicit PerchAppCntlr(
        std::optional<perch::Bundle> ownBundle,
        std::shared_ptr<perch::AgentState> state = std::make_shared<perch::AgentState>());
    ~PerchAppCntlr() override;

    // Start-up; answers this controller (nothing in it can fail so that there is none).
    PerchAppCntlr* init();

    // The timings of the button watcher and of the waits for the main application's replies;
    // the shipped values unless the wiring sets others (before init, for the start-up drain).
    void setButtonWatcherTimings(const ButtonWatcherTimings& timings);
    const ButtonWatcherTimings& buttonWatcherTimings() const;
    void setLinkTimings(const LinkTimings& timings);
    const LinkTimings& linkTimings() const;

    // Takes the version panel, which the interface loader makes once init has run.
    void setVersionPanel(std::unique_ptr<perch::panel::VersionPanel> panel);

    // --- Lifecycle (agent) ---
    void setNotification();
    void removeNotification();
    void applicationWillTerminate(const perch::Notification& notification) override;
    void didTerminateApp(const perch::Notification& notification);
    void willPowerOff(const perch::Notification& notification);
    void wakeUp(const perch::Notification& notification);
    void sleep(const perch::Notification& notification);
    void runTimer();
    void terminateTimer();
    void setIsValidWatchingDeviceBtn(bool valid);
    bool isValidWatchingDeviceBtn() const;

    // --- Button watcher (agent) ---
    void clearDeviceBtnStatus();
    void checkConnectStatus(QTimer* timer);
    void checkScannerAction(std::int32_t connectStatus, std::uint32_t btnStatus);
    bool launchMainApp();
    std::int32_t showAlert();

    // --- Main application locator (agent) ---
    bool checkLaunchedMainApp();

    // --- Outgoing events (link) ---
    std::optional<perch::AEDesc> getTargetDescriptor();
    void transConnectInfo(std::int16_t connectStatus, std::uint32_t btnStatus,
                          std::uint32_t appStatus);
    void transAppDataCheck(bool flag);
    void transCloseAppInfo();
    void transAppActiveWindowInfo();
    void transVersionPanelInfo();
    void transScanInfo(std::int32_t jobNumber);

    // --- Incoming events (link) ---
    void setAppleEvent();
    void handleCheckStatus(const perch::AppleEvent& event, perch::AppleEvent& reply);
    void handleButtonAction(const perch::AppleEvent& event, perch::AppleEvent& reply);
    void handleChangeValidWatchingDeviceBtn(const perch::AppleEvent& event,
                                            perch::AppleEvent& reply);

    // --- Settings (menu) ---
    void checkAppDataPlist(bool createMenu);
    void createCustomMenuItem(const perch::Value* record, bool createMenu);

    // --- Menu construction, upkeep and actions (menu) ---
    void makeDefMenuItems();
    void createDefaultMenuItem();
    void menuNeedsUpdate(QMenu* menu);
    void selectedAction(QAction* sender);
    void rebuildMenuFromPreferences();
    void menuStateChanged();

    // --- Menu item icons (menu) ---
    std::optional<perch::menu::ItemImage> createFuncItemIcon(std::int32_t funcType,
                                                             const std::optional<QString>& path);
    void setJobMenuImg(QAction* item, bool isFoaMenu, std::int32_t btnStatus,
                       const std::optional<perch::menu::ItemImage>& funcImg);

    // --- Login items (login) ---
    bool checkLoginItem();
    bool deleteJunkLoginItem();
    void loginEntry(const QString& application, bool addEntry);

    // --- Version panel (panel) ---
    void awakeFromNib();
    void openVersionPanel();

    // The values the parts share.
    const perch::AgentState& state() const { return *mState; }
    // The helpers made for the agent's bundle: locator, device bridge, settings file.
    const PerchApp_Utility& utility() const { return mUtility; }
    bool isPolling() const;
    // The polling timer's ticks so far, whether or not they read the device.
    std::uint64_t ticks() const;

    // The parts, as the controller wires them: the main application link (its address among the
    // rest) and the status menu (the status item, the menu and its items).
    perch::link::MainAppLink& link() const { return *mLink; }
    perch::menu::StatusMenuPart& menu() const { return *mMenu; }

private:
    // The controller's helpers, state and parts.
    PerchApp_Utility mUtility;
    std::shared_ptr<perch::AgentState> mState;
    std::unique_ptr<perch::panel::VersionPanel> mVersionPanel;
    perch::login::LoginItems mLoginItems;
    std::unique_ptr<perch::link::MainAppLink> mLink;
    std::unique_ptr<perch::agent::ButtonWatcher> mWatcher;
    std::unique_ptr<perch::menu::StatusMenuPart> mMenu;

    // The workspace registrations made by setNotification, removed by removeNotification.
    QList<QMetaObject::Connection> mNotificationConnections;
};
