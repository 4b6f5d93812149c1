// Start-up, quit, workspace notifications, the polling timer and the watching switch.
#include "PerchAppCntlr.h"

#include "AgentLog.h"
#include "NamedImage.h"
#include "PerchApp_AboutWindow.h"
#include "PerchApp_Utility.h"
#include "StatusItem.h"
#include "StatusMenu.h"

#include <QAction>
#include <QMenu>
#include <QTimer>

namespace {
constexpr int kPollingIntervalMs = 500;

// Gives up object once control is back in the event loop.
template <typename T> void releaseLater(std::unique_ptr<T>& object) {
    if (object)
        object.release()->deleteLater();
}
} // namespace

PerchAppCntlr::PerchAppCntlr() = default;

// Releases nothing of its own: what the controller holds is given up when the agent quits.
PerchAppCntlr::~PerchAppCntlr() = default;

PerchAppCntlr* PerchAppCntlr::init() {
    mIsValidWatchingDeviceBtn = true;
    setAppleEvent();
    clearDeviceBtnStatus();
    mOpenAppStatus = checkLaunchedMainApp();
    mScanModeNum = 0;
    mConnectStatusTimer.reset();
    mTargetAppAed = getTargetDescriptor();
    makeDefMenuItems();
    mStatusItem = perch::StatusItem::statusItemWithLength(perch::StatusItem::kVariableLength);
    mStatusItemMenu = std::make_unique<perch::StatusMenu>();
    mStartingAppPlugInScn = false;
    mShowIcnLogInPC = true;
    mAppState = 0;
    mModalFlag = false;
    mDammyImage = std::make_unique<QPixmap>(16, 16);
    mDammyImage->fill(Qt::transparent);
    mStatusItem->setImage(perch::NamedImage::imageNamed(statusIconName(mConnectErr)));
    mStatusItem->setHighlightMode(true);
    mStatusItem->setMenu(mStatusItemMenu.get());
    const QString driverName =
        PerchApp_Utility::stringFromInfoDict(QStringLiteral("QMTwainDriverName"));
    if (!driverName.isEmpty())
        mStatusItem->setToolTip(stringByDeletingPathExtension(driverName));
    connect(mStatusItemMenu.get(), &QMenu::aboutToShow, this,
            [this] { menuNeedsUpdate(mStatusItemMenu.get()); });
    for (int i = static_cast<int>(mStatusItemMenu->actions().size()) - 1; i >= 0; --i)
        mStatusItemMenu->removeAction(mStatusItemMenu->actions().at(i));
    createDefaultMenuItem();
    while (deleteJunkLoginItem()) {
    }
    checkAppDataPlist(false);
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
    if (mOpenAppStatus) {
        qCInfo(lcMainApp) << "the agent quits: quit sent to the main application";
        transCloseAppInfo();
    }
    loginEntry(PerchApp_Utility::ownBundlePath(), mShowIcnLogInPC);
    // Quit may be chosen in the menu itself: the menu and its items go once that choice is over.
    releaseLater(mDefFoaMItem);
    releaseLater(mDef01MItem);
    releaseLater(mDef0301MItem);
    releaseLater(mDef0302MItem);
    mDammyImage.reset();
    if (mStatusItem)
        mStatusItem->setMenu(nullptr);
    releaseLater(mStatusItemMenu);
    mTargetAppAed.reset();
}

void PerchAppCntlr::didTerminateApp(const perch::Notification& notification) {
    if (!notification.userInfo)
        return;
    const QString endedPath =
        notification.userInfo->value(perch::Workspace::kApplicationPath).toString();
    const QString mainAppPath = PerchApp_Utility::getMainAppPath();
    if (endedPath.isEmpty() || mainAppPath.isEmpty() || endedPath != mainAppPath)
        return;
    qCInfo(lcMainApp).noquote() << "the main application ended: process"
                                << notification.userInfo
                                       ->value(perch::Workspace::kApplicationProcessIdentifier)
                                       .toLongLong()
                                << "of" << endedPath;

    // A main application that ends before its status query came leaves polling off; nothing else
    // would switch it on again until the machine wakes from sleep.
    const bool launchPending = !mOpenAppStatus && !mConnectStatusTimer;

    mOpenAppStatus = false;
    mScanModeNum = 0;
    mButtonStatus = PERCH_BUTTON_NONE;
    checkAppDataPlist(false);
    loginEntry(PerchApp_Utility::ownBundlePath(), mShowIcnLogInPC);
    if (launchPending)
        runTimer();
    if (!mShowIcnLogInPC)
        if (perch::Application* app = perch::Application::shared())
            app->terminate(nullptr);
}

void PerchAppCntlr::willPowerOff(const perch::Notification&) {
    if (perch::Application* app = perch::Application::shared())
        app->terminate(this);
}

void PerchAppCntlr::wakeUp(const perch::Notification&) { runTimer(); }

void PerchAppCntlr::sleep(const perch::Notification&) { terminateTimer(); }

void PerchAppCntlr::runTimer() {
    if (mConnectStatusTimer)
        return;
    mConnectStatusTimer = std::make_unique<QTimer>();
    QTimer* timer = mConnectStatusTimer.get();
    timer->setInterval(kPollingIntervalMs);
    connect(timer, &QTimer::timeout, this, [this, timer] { checkConnectStatus(timer); });
    timer->start();
}

void PerchAppCntlr::terminateTimer() {
    if (!mConnectStatusTimer)
        return;
    mConnectStatusTimer->stop();
    // The tick itself may be what stops polling: the timer goes once its signal has returned.
    mConnectStatusTimer.release()->deleteLater();
}

void PerchAppCntlr::setIsValidWatchingDeviceBtn(bool valid) { mIsValidWatchingDeviceBtn = valid; }

bool PerchAppCntlr::isValidWatchingDeviceBtn() const {
    return mOpenAppStatus ? mIsValidWatchingDeviceBtn : true;
}
