// The parts made and wired; start-up, quit and the workspace's notifications.
#include "agent/PerchAppCntlr.h"

#include "agent/AgentLog.h"
#include "agent/ButtonWatcher.h"
#include "agent/LaunchAlert.h"
#include "agent/PerchApp_Utility.h"
#include "link/MainAppLink.h"
#include "menu/StatusMenuPart.h"
#include "panel/VersionPanel.h"
#include "platform/appleevents/AppleEventManager.h"
#include "platform/system/Clock.h"
#include "platform/workspace/Workspace.h"

PerchAppCntlr::PerchAppCntlr(std::optional<perch::Bundle> ownBundle,
                             std::shared_ptr<perch::AgentState> state)
    : mLocator(std::move(ownBundle)), mDataSource(mLocator), mState(std::move(state)),
      mLauncher(perch::Workspace::shared()),
      // The agent's events come to the bus name of its own bundle's identifier.
      mEvents(perch::AppleEventManager::shared(mLocator.ownBundle())),
      mLoginItems([this] { return mLocator.ownBundlePath(); }) {
    using perch::agent::ButtonWatcher;
    using perch::link::MainAppLink;
    using perch::menu::StatusMenuPart;
    mLink = std::make_unique<MainAppLink>(
        *mState, mEvents, mLauncher,
        MainAppLink::Callbacks{
            .mainAppPath = [this] { return mLocator.getMainAppPath(); },
            .deviceReading =
                [this] {
                    return MainAppLink::DeviceReading{mWatcher->connectErr(),
                                                      mWatcher->buttonStatus()};
                },
            .buttonReported =
                [this](std::uint32_t btnStatus) { mWatcher->noteButtonStatus(btnStatus); },
            .statusQueried =
                [this] {
                    if (mVersionPanel)
                        mVersionPanel->orderOut();
                    mWatcher->runTimer();
                    mMenu->menuStateChanged();
                },
            .launchMainApp = [this] { return mWatcher->launchMainApp(); },
            .readSettings = [this] { mMenu->checkAppDataPlist(true); },
        });
    mWatcher = std::make_unique<ButtonWatcher>(
        *mState, mLocator, mDataSource, mLauncher, perch::Clock::system(),
        ButtonWatcher::Callbacks{
            .transConnectInfo =
                [this](std::int16_t connectStatus, std::uint32_t btnStatus,
                       std::uint32_t appStatus) {
                    mLink->transConnectInfo(connectStatus, btnStatus, appStatus);
                },
            .connectionChanged =
                [this](std::int32_t connectStatus) {
                    mMenu->setStatusImage(ButtonWatcher::statusIconName(connectStatus));
                },
            .menuStateChanged = [this] { mMenu->menuStateChanged(); },
            .showAlert = [this] { perch::agent::showAlert(mLocator); },
        });
    mMenu = std::make_unique<StatusMenuPart>(
        *mState, mLocator.ownBundle(),
        StatusMenuPart::Callbacks{
            .mainAppPath = [this] { return mLocator.getMainAppPath(); },
            .preferencesPath = [this] { return mLocator.getPlistPath(); },
            .connectStatus = [this] { return mWatcher->connectErr(); },
            .askForData = [this] { mLink->transAppDataCheck(true); },
            .loginEntry = [this](bool add) { updateLoginItem(add); },
            .showAlert = [this] { perch::agent::showAlert(mLocator); },
            .quit = [this] { quitAgent(); },
            .sendVersionPanel = [this] { mLink->transVersionPanelInfo(); },
            .openVersionPanel = [this] { openVersionPanel(); },
            .activateMainApp = [this] { mLink->transAppActiveWindowInfo(); },
            .launchMainApp = [this] { mWatcher->launchMainApp(); },
            .sendScan = [this](std::int32_t jobNumber) { mLink->transScanInfo(jobNumber); },
            .launchForJob =
                [this](std::int32_t jobNumber) {
                    mLink->setScanModeNum(jobNumber);
                    mWatcher->launchMainApp();
                },
        });
    // Children, so that the controller's object tree shows the parts' Qt objects.
    mLink->setParent(this);
    mWatcher->setParent(this);
    mMenu->setParent(this);
}

PerchAppCntlr::~PerchAppCntlr() = default;

PerchAppCntlr* PerchAppCntlr::init() {
    mState->mIsValidWatchingDeviceBtn = true;
    mLink->setAppleEvent();
    mWatcher->clearDeviceBtnStatus();
    mState->mOpenAppStatus = checkLaunchedMainApp();
    mLink->setScanModeNum(0);
    mWatcher->terminateTimer();
    mLink->setTarget(perch::link::targetDescriptor(mLocator.mainAppBundle()));
    mMenu->makeDefMenuItems();
    mState->mStartingAppPlugInScn = false;
    mState->mShowIcnLogInPC = true;
    mState->mAppState = 0;
    mState->mModalFlag = false;
    const QString driverName = mLocator.stringFromInfoDict(QStringLiteral("QMTwainDriverName"));
    mMenu->createStatusItem(perch::agent::ButtonWatcher::statusIconName(mWatcher->connectErr()),
                            driverName.isEmpty() ? QString()
                                                 : stringByDeletingPathExtension(driverName));
    mMenu->createDefaultMenuItem();
    while (mLoginItems.deleteJunkLoginItem()) {
    }
    // The settings read builds the job items too, so that a tray that reads the menu before
    // opening it (as panels do when the item registers) has it whole; the file is watched from
    // here on for the same reason.
    mMenu->watchPreferences();
    mMenu->rebuildMenuFromPreferences();
    setNotification();
    mWatcher->runTimer();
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
    mWatcher->terminateTimer();
    removeNotification();
    if (mState->mOpenAppStatus) {
        qCInfo(lcMainApp) << "the agent quits: quit sent to the main application";
        mLink->transCloseAppInfo();
    }
    updateLoginItem(mState->mShowIcnLogInPC);
    mMenu->releaseMenu();
    mLink->setTarget(std::nullopt);
}

void PerchAppCntlr::didTerminateApp(const perch::Notification& notification) {
    if (!notification.userInfo)
        return;
    const QString endedPath =
        notification.userInfo->value(perch::Workspace::kApplicationPath).toString();
    const QString mainAppPath = mLocator.getMainAppPath();
    if (endedPath.isEmpty() || mainAppPath.isEmpty() || endedPath != mainAppPath)
        return;
    qCInfo(lcMainApp).noquote() << "the main application ended: process"
                                << notification.userInfo
                                       ->value(perch::Workspace::kApplicationProcessIdentifier)
                                       .toLongLong()
                                << "of" << endedPath;

    // A main application that ends before its status query came leaves polling off; nothing else
    // would switch it on again until the machine wakes from sleep.
    const bool launchPending = !mState->mOpenAppStatus && !mWatcher->isPolling();

    mState->mOpenAppStatus = false;
    mLink->setScanModeNum(0);
    mWatcher->noteButtonStatus(PERCH_BUTTON_NONE);
    mMenu->checkAppDataPlist(false);
    mMenu->menuStateChanged();
    updateLoginItem(mState->mShowIcnLogInPC);
    if (launchPending)
        mWatcher->runTimer();
    if (!mState->mShowIcnLogInPC)
        if (perch::Application* app = perch::Application::shared())
            app->terminate(nullptr);
}

void PerchAppCntlr::willPowerOff(const perch::Notification&) { quitAgent(); }

void PerchAppCntlr::wakeUp(const perch::Notification&) { mWatcher->runTimer(); }

void PerchAppCntlr::sleep(const perch::Notification&) { mWatcher->terminateTimer(); }

bool PerchAppCntlr::checkLaunchedMainApp() {
    const QString path = mLocator.getMainAppPath();
    if (path.isEmpty())
        return false;
    bool running = false;
    for (const QVariantMap& app : mLauncher.launchedApplications()) {
        if (path != app.value(perch::Workspace::kApplicationPath).toString())
            continue;
        // Each of its processes counts: the main application has ended when all of them have.
        mLauncher.watchProcess(
            static_cast<pid_t>(
                app.value(perch::Workspace::kApplicationProcessIdentifier).toLongLong()),
            path);
        running = true;
    }
    return running;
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

void PerchAppCntlr::updateLoginItem(bool add) const {
    mLoginItems.loginEntry(mLocator.ownBundlePath(), add);
}

void PerchAppCntlr::quitAgent() {
    if (perch::Application* app = perch::Application::shared())
        app->terminate(this);
}
