// The parts made and wired; start-up, quit, workspace notifications, and the operations, each
// delegated to its part.
#include "agent/PerchAppCntlr.h"

#include "agent/AgentLog.h"
#include "agent/ButtonWatcher.h"
#include "agent/PerchApp_Utility.h"
#include "link/MainAppLink.h"
#include "menu/StatusMenuPart.h"
#include "panel/VersionPanel.h"
#include "platform/appleevents/AppleEventManager.h"
#include "platform/system/Clock.h"

#include <QTimer>

PerchAppCntlr::PerchAppCntlr(std::optional<perch::Bundle> ownBundle,
                             std::shared_ptr<perch::AgentState> state)
    : mUtility(std::move(ownBundle)), mState(std::move(state)),
      mLoginItems([this] { return mUtility.ownBundlePath(); }),
      mLink(std::make_unique<perch::link::MainAppLink>(
          *mState, perch::link::MainAppLink::Callbacks{
                       .mainAppPath = [this] { return mUtility.getMainAppPath(); },
                       .statusQueried =
                           [this] {
                               if (mVersionPanel)
                                   mVersionPanel->orderOut();
                               runTimer();
                               menuStateChanged();
                           },
                       .launchMainApp = [this] { return launchMainApp(); },
                       .readSettings = [this] { checkAppDataPlist(true); },
                   })),
      mWatcher(std::make_unique<perch::agent::ButtonWatcher>(
          *mState, mUtility, perch::Clock::system(),
          perch::agent::ButtonWatcher::Callbacks{
              .transConnectInfo =
                  [this](std::int16_t connectStatus, std::uint32_t btnStatus,
                         std::uint32_t appStatus) {
                      transConnectInfo(connectStatus, btnStatus, appStatus);
                  },
              .connectionChanged =
                  [this](std::int32_t connectStatus) {
                      mMenu->setStatusImage(
                          perch::agent::ButtonWatcher::statusIconName(connectStatus));
                  },
              .menuStateChanged = [this] { menuStateChanged(); },
          })),
      mMenu(std::make_unique<perch::menu::StatusMenuPart>(
          *mState, mUtility.ownBundle(),
          perch::menu::StatusMenuPart::Callbacks{
              .mainAppPath = [this] { return mUtility.getMainAppPath(); },
              .preferencesPath = [this] { return mUtility.getPlistPath(); },
              .askForData = [this] { transAppDataCheck(true); },
              .loginEntry = [this](bool add) { loginEntry(mUtility.ownBundlePath(), add); },
              .showAlert = [this] { showAlert(); },
              .quit =
                  [this] {
                      if (perch::Application* app = perch::Application::shared())
                          app->terminate(this);
                  },
              .sendVersionPanel = [this] { transVersionPanelInfo(); },
              .openVersionPanel = [this] { openVersionPanel(); },
              .activateMainApp = [this] { transAppActiveWindowInfo(); },
              .launchMainApp = [this] { launchMainApp(); },
              .sendScan = [this](std::int32_t jobNumber) { transScanInfo(jobNumber); },
          })) {
    // Children, so that the controller's object tree shows the parts' Qt objects.
    mLink->setParent(this);
    mWatcher->setParent(this);
    mMenu->setParent(this);
}

PerchAppCntlr::~PerchAppCntlr() = default;

PerchAppCntlr* PerchAppCntlr::init() {
    mState->mIsValidWatchingDeviceBtn = true;
    setAppleEvent();
    clearDeviceBtnStatus();
    mState->mOpenAppStatus = checkLaunchedMainApp();
    mState->mScanModeNum = 0;
    terminateTimer();
    mLink->setTarget(getTargetDescriptor());
    makeDefMenuItems();
    mState->mStartingAppPlugInScn = false;
    mState->mShowIcnLogInPC = true;
    mState->mAppState = 0;
    mState->mModalFlag = false;
    const QString driverName = mUtility.stringFromInfoDict(QStringLiteral("QMTwainDriverName"));
    mMenu->createStatusItem(perch::agent::ButtonWatcher::statusIconName(mState->mConnectErr),
                            driverName.isEmpty() ? QString()
                                                 : stringByDeletingPathExtension(driverName));
    createDefaultMenuItem();
    while (deleteJunkLoginItem()) {
    }
    // The settings read builds the job items too, so that a tray that reads the menu before
    // opening it (as panels do when the item registers) has it whole; the file is watched from
    // here on for the same reason.
    mMenu->watchPreferences();
    rebuildMenuFromPreferences();
    setNotification();
    runTimer();
    return this;
}

void PerchAppCntlr::setNotification() {
    perch::Workspace& workspace = perch::Workspace::shared();
    mNotificationConnections = {
        connect(&workspace, &perch::Workspace::didTerminateApplication, this,
                &PerchAppCntlr::didTerminateApp),
        connect(&workspace, &perch::Workspace::willPowerOff, this, &PerchAppCntlr::willPowerOff),
        connect(&workspace, &perch::Workspace::didWake, this, &PerchAppCntlr::wakeUp),
        connect(&workspace, &perch::Workspace::willSleep, this, &PerchAppCntlr::sleep),
    };
}

void PerchAppCntlr::removeNotification() {
    for (const QMetaObject::Connection& connection : mNotificationConnections)
        disconnect(connection);
    mNotificationConnections.clear();
}

void PerchAppCntlr::applicationWillTerminate(const perch::Notification&) {
    terminateTimer();
    removeNotification();
    if (mState->mOpenAppStatus) {
        qCInfo(lcMainApp) << "the agent quits: quit sent to the main application";
        transCloseAppInfo();
    }
    loginEntry(mUtility.ownBundlePath(), mState->mShowIcnLogInPC);
    mMenu->releaseMenu();
    mLink->setTarget(std::nullopt);
}

void PerchAppCntlr::didTerminateApp(const perch::Notification& notification) {
    if (!notification.userInfo)
        return;
    const QString endedPath =
        notification.userInfo->value(perch::Workspace::kApplicationPath).toString();
    const QString mainAppPath = mUtility.getMainAppPath();
    if (endedPath.isEmpty() || mainAppPath.isEmpty() || endedPath != mainAppPath)
        return;
    qCInfo(lcMainApp).noquote() << "the main application ended: process"
                                << notification.userInfo
                                       ->value(perch::Workspace::kApplicationProcessIdentifier)
                                       .toLongLong()
                                << "of" << endedPath;

    // A main application that ends before its status query came leaves polling off; nothing else
    // would switch it on again until the machine wakes from sleep.
    const bool launchPending = !mState->mOpenAppStatus && !isPolling();

    mState->mOpenAppStatus = false;
    mState->mScanModeNum = 0;
    mState->mButtonStatus = PERCH_BUTTON_NONE;
    checkAppDataPlist(false);
    menuStateChanged();
    loginEntry(mUtility.ownBundlePath(), mState->mShowIcnLogInPC);
    if (launchPending)
        runTimer();
    if (!mState->mShowIcnLogInPC)
        if (perch::Application* app = perch::Application::shared())
            app->terminate(nullptr);
}

void PerchAppCntlr::willPowerOff(const perch::Notification&) {
    if (perch::Application* app = perch::Application::shared())
        app->terminate(this);
}

void PerchAppCntlr::wakeUp(const perch::Notification&) { runTimer(); }

void PerchAppCntlr::sleep(const perch::Notification&) { terminateTimer(); }

void PerchAppCntlr::runTimer() { mWatcher->runTimer(); }

void PerchAppCntlr::terminateTimer() { mWatcher->terminateTimer(); }

bool PerchAppCntlr::isPolling() const { return mWatcher->isPolling(); }

std::uint64_t PerchAppCntlr::ticks() const { return mWatcher->ticks(); }

void PerchAppCntlr::setButtonWatcherTimings(const ButtonWatcherTimings& timings) {
    mWatcher->setTimings(timings);
}

const ButtonWatcherTimings& PerchAppCntlr::buttonWatcherTimings() const {
    return mWatcher->timings();
}

void PerchAppCntlr::setLinkTimings(const LinkTimings& timings) { mLink->setTimings(timings); }

const LinkTimings& PerchAppCntlr::linkTimings() const { return mLink->timings(); }

void PerchAppCntlr::clearDeviceBtnStatus() { mWatcher->clearDeviceBtnStatus(); }

void PerchAppCntlr::checkConnectStatus(QTimer* timer) { mWatcher->checkConnectStatus(timer); }

void PerchAppCntlr::checkScannerAction(std::int32_t connectStatus, std::uint32_t btnStatus) {
    mWatcher->checkScannerAction(connectStatus, btnStatus);
}

bool PerchAppCntlr::launchMainApp() { return mWatcher->launchMainApp(); }

std::int32_t PerchAppCntlr::showAlert() { return mWatcher->showAlert(); }

void PerchAppCntlr::setIsValidWatchingDeviceBtn(bool valid) {
    mState->mIsValidWatchingDeviceBtn = valid;
}

std::optional<perch::AEDesc> PerchAppCntlr::getTargetDescriptor() {
    return perch::link::targetDescriptor(mUtility.mainAppBundle());
}

void PerchAppCntlr::transConnectInfo(std::int16_t connectStatus, std::uint32_t btnStatus,
                                     std::uint32_t appStatus) {
    mLink->transConnectInfo(connectStatus, btnStatus, appStatus);
}

void PerchAppCntlr::transAppDataCheck(bool flag) { mLink->transAppDataCheck(flag); }

void PerchAppCntlr::transCloseAppInfo() { mLink->transCloseAppInfo(); }

void PerchAppCntlr::transAppActiveWindowInfo() { mLink->transAppActiveWindowInfo(); }

void PerchAppCntlr::transVersionPanelInfo() { mLink->transVersionPanelInfo(); }

void PerchAppCntlr::transScanInfo(std::int32_t jobNumber) { mLink->transScanInfo(jobNumber); }

void PerchAppCntlr::setAppleEvent() {
    // The agent's events come to the bus name of its own bundle's identifier.
    perch::AppleEventManager::shared(mUtility.ownBundle());
    mLink->setAppleEvent();
}

void PerchAppCntlr::handleCheckStatus(const perch::AppleEvent& event, perch::AppleEvent& reply) {
    mLink->handleCheckStatus(event, reply);
}

void PerchAppCntlr::handleButtonAction(const perch::AppleEvent& event, perch::AppleEvent& reply) {
    mLink->handleButtonAction(event, reply);
}

void PerchAppCntlr::handleChangeValidWatchingDeviceBtn(const perch::AppleEvent& event,
                                                       perch::AppleEvent& reply) {
    mLink->handleChangeValidWatchingDeviceBtn(event, reply);
}

bool PerchAppCntlr::checkLoginItem() { return mLoginItems.checkLoginItem(); }

bool PerchAppCntlr::deleteJunkLoginItem() { return mLoginItems.deleteJunkLoginItem(); }

void PerchAppCntlr::loginEntry(const QString& application, bool addEntry) {
    mLoginItems.loginEntry(application, addEntry);
}

void PerchAppCntlr::setVersionPanel(std::unique_ptr<perch::panel::VersionPanel> panel) {
    mVersionPanel = std::move(panel);
}

void PerchAppCntlr::awakeFromNib() {
    if (mVersionPanel)
        mVersionPanel->awakeFromNib();
}

void PerchAppCntlr::openVersionPanel() {
    if (mVersionPanel)
        mVersionPanel->openVersionPanel();
}

bool PerchAppCntlr::isValidWatchingDeviceBtn() const { return mState->isValidWatchingDeviceBtn(); }

void PerchAppCntlr::checkAppDataPlist(bool createMenu) { mMenu->checkAppDataPlist(createMenu); }

void PerchAppCntlr::createCustomMenuItem(const perch::Value* record, bool createMenu) {
    mMenu->createCustomMenuItem(record, createMenu);
}

void PerchAppCntlr::makeDefMenuItems() { mMenu->makeDefMenuItems(); }

void PerchAppCntlr::createDefaultMenuItem() { mMenu->createDefaultMenuItem(); }

void PerchAppCntlr::menuNeedsUpdate(QMenu* menu) { mMenu->menuNeedsUpdate(menu); }

void PerchAppCntlr::selectedAction(QAction* sender) { mMenu->selectedAction(sender); }

void PerchAppCntlr::rebuildMenuFromPreferences() { mMenu->rebuildMenuFromPreferences(); }

void PerchAppCntlr::menuStateChanged() { mMenu->menuStateChanged(); }

std::optional<perch::menu::ItemImage>
PerchAppCntlr::createFuncItemIcon(std::int32_t funcType, const std::optional<QString>& path) {
    return mMenu->createFuncItemIcon(funcType, path);
}

void PerchAppCntlr::setJobMenuImg(QAction* item, bool isFoaMenu, std::int32_t btnStatus,
                                  const std::optional<perch::menu::ItemImage>& funcImg) {
    mMenu->setJobMenuImg(item, isFoaMenu, btnStatus, funcImg);
}
