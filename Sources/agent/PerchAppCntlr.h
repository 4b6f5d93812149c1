#pragma once

#include "agent/ButtonWatcherTimings.h"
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
#include <QPixmap>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QMenu;
class QTimer;
namespace perch {
class StatusItem;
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
class PreferencesWatcher;
}
} // namespace perch

// The agent's one controller: all of its state, its start-up and quit sequences, the button
// watcher, and (in the link, menu and login folders) the rest of its operations.
class PerchAppCntlr : public QObject, public perch::ApplicationDelegate {
    Q_OBJECT

public:
    // The controller works on state, which it shares with whoever made it.
    explicit PerchAppCntlr(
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

    // --- Menu construction and actions (menu) ---
    void makeDefMenuItems();
    void createDefaultMenuItem();
    void menuNeedsUpdate(QMenu* menu);
    void selectedAction(QAction* sender);
    void openVersionPanel();

    // --- The menu kept current for trays (menu) ---
    // Rebuilds the job items from the preferences file as it stands, without asking the main
    // application, and publishes the menu: at start-up and when the file changes.
    void rebuildMenuFromPreferences();
    // Recomputes the titles and enabling and publishes the menu: after a change of the state
    // that decides which items can be chosen (the scanner's, the main application's).
    void menuStateChanged();

    // --- Menu item icons (menu) ---
    // The function image of a job of funcType with the icon path; nullopt for an unknown type.
    std::optional<perch::menu::ItemImage> createFuncItemIcon(std::int32_t funcType,
                                                             const std::optional<QString>& path);
    // Gives item its 37x16 picture: the badge (first-scan item at button state 1) and the
    // function image (the first-scan image for the first-scan item).
    void setJobMenuImg(QAction* item, bool isFoaMenu, std::int32_t btnStatus,
                       const std::optional<perch::menu::ItemImage>& funcImg);

    // --- Login items (login) ---
    bool checkLoginItem();
    bool deleteJunkLoginItem();
    void loginEntry(const QString& application, bool addEntry);

    // --- Version panel (panel) ---
    void awakeFromNib();

    // The values the parts share.
    const perch::AgentState& state() const { return *mState; }
    bool isPolling() const;
    // The polling timer's ticks so far, whether or not they read the device.
    std::uint64_t ticks() const;
    perch::StatusItem* statusItem() const { return mStatusItem.get(); }
    QMenu* statusItemMenu() const { return mStatusItemMenu.get(); }
    const std::optional<perch::AEDesc>& targetAppAed() const;

private:
    friend class PerchAppCntlrTestAccess;

    // Job items: a new one, owned by its caller or by the menu, that chooses selectedAction.
    std::unique_ptr<QAction> newJobItem(const perch::menu::JobItem& job);
    QAction* newMenuOwnedJobItem(const perch::menu::JobItem& job);
    // The job items of records, or the default job items, inserted from base on.
    void insertJobItems(int base, const std::vector<perch::menu::JobRecord>& records);
    void insertDefaultJobItems(int base);
    QAction* prebuiltItem(perch::menu::DefaultItem which) const;
    bool isPrebuiltItem(const QAction* item) const;
    // Cuts the menu back to its fixed items.
    void trimMenu();
    // Sets every item's title and whether it can be chosen.
    void updateMenuItems();
    // Gives the status item the menu's entries as they stand.
    void publishMenu();
    // Chooses the item that the entry with key stands for, if the menu still holds it.
    void chooseMenuItem(const QString& key);
    // Watches the preferences file from now on; preferencesChanged takes its changes.
    void watchPreferences();
    bool preferencesChanged();
    // The preferences file as it stands is what the menu is about to be built from.
    void noteSettingsRead();

    // The controller's state and parts.
    std::shared_ptr<perch::AgentState> mState;
    std::unique_ptr<perch::panel::VersionPanel> mVersionPanel;
    perch::login::LoginItems mLoginItems;
    std::unique_ptr<perch::link::MainAppLink> mLink;
    std::unique_ptr<perch::agent::ButtonWatcher> mWatcher;
    std::unique_ptr<QMenu> mStatusItemMenu;
    std::unique_ptr<perch::StatusItem> mStatusItem;
    std::unique_ptr<QPixmap> mDammyImage;
    std::unique_ptr<QAction> mDefFoaMItem;
    std::unique_ptr<QAction> mDef01MItem;
    std::unique_ptr<QAction> mDef0301MItem;
    std::unique_ptr<QAction> mDef0302MItem;

    // Reports changes of the preferences file, so that the menu trays hold stays current.
    std::unique_ptr<perch::menu::PreferencesWatcher> mPreferencesWatcher;

    // The workspace registrations made by setNotification, removed by removeNotification.
    QList<QMetaObject::Connection> mNotificationConnections;
};
