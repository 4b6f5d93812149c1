#pragma once

#include "AppleEvent.h"
#include "Application.h"
#include "MenuImages.h"
#include "MenuModel.h"
#include "Value.h"
#include "Workspace.h"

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
class PerchApp_AboutWindow;

namespace perch {
class StatusItem;
}

// The agent's one controller: all of its state, its start-up and quit sequences, the button
// watcher, and (in the link, menu and login folders) the rest of its operations.
class PerchAppCntlr : public QObject, public perch::ApplicationDelegate {
    Q_OBJECT

public:
    PerchAppCntlr();
    ~PerchAppCntlr() override;

    // Start-up; answers this controller (nothing in it can fail so that there is none).
    PerchAppCntlr* init();

    // The version panel, connected by the interface loader once init has run.
    PerchApp_AboutWindow* mVersionPanel = nullptr;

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

    // Read-only views of the state, for the version panel's owner and for tests.
    bool openAppStatus() const { return mOpenAppStatus; }
    std::int32_t connectErr() const { return mConnectErr; }
    std::uint32_t buttonStatus() const { return mButtonStatus; }
    std::int32_t scanModeNum() const { return mScanModeNum; }
    bool startingAppPlugInScn() const { return mStartingAppPlugInScn; }
    bool showIcnLogInPC() const { return mShowIcnLogInPC; }
    bool modalFlag() const { return mModalFlag; }
    std::uint32_t appState() const { return mAppState; }
    bool isPolling() const { return mConnectStatusTimer != nullptr; }
    bool watchingFlag() const { return mIsValidWatchingDeviceBtn; }
    perch::StatusItem* statusItem() const { return mStatusItem.get(); }
    QMenu* statusItemMenu() const { return mStatusItemMenu.get(); }
    const std::optional<perch::AEDesc>& targetAppAed() const { return mTargetAppAed; }

private:
    friend class PerchAppCntlrTestAccess;

    // The status icon's name for a connection status: "bex_osx_disable" for -1, else "bex_osx".
    static QString statusIconName(std::int32_t connectStatus);

    // Job items: a new one, owned by its caller or by the menu, that chooses selectedAction.
    std::unique_ptr<QAction> newJobItem(const perch::menu::JobItem& job);
    QAction* newMenuOwnedJobItem(const perch::menu::JobItem& job);
    // The job items of records, or the default job items, inserted from base on.
    void insertJobItems(int base, const std::vector<perch::menu::JobRecord>& records);
    void insertDefaultJobItems(int base);
    QAction* prebuiltItem(perch::menu::DefaultItem which) const;
    bool isPrebuiltItem(const QAction* item) const;

    // The controller's state, in declared order (mVersionPanel, the first, is public above:
    // the interface loader connects it).
    std::unique_ptr<QMenu> mStatusItemMenu;
    std::unique_ptr<perch::StatusItem> mStatusItem;
    bool mStartingAppPlugInScn = false;
    bool mShowIcnLogInPC = false;
    bool mModalFlag = false;
    bool mOpenAppStatus = false;
    std::int32_t mConnectErr = 0;
    std::uint32_t mButtonStatus = 0;
    std::uint32_t mAppState = 0;
    std::int32_t mScanModeNum = 0;
    std::unique_ptr<QTimer> mConnectStatusTimer;
    std::unique_ptr<QPixmap> mDammyImage;
    std::optional<perch::AEDesc> mTargetAppAed;
    std::unique_ptr<QAction> mDefFoaMItem;
    std::unique_ptr<QAction> mDef01MItem;
    std::unique_ptr<QAction> mDef0301MItem;
    std::unique_ptr<QAction> mDef0302MItem;
    bool mIsValidWatchingDeviceBtn = false;

    // The workspace registrations made by setNotification, removed by removeNotification.
    QList<QMetaObject::Connection> mNotificationConnections;
};
