// The button watcher: the start-up drain, the tick, the decision, the launch and the alert.
#include "agent/ButtonWatcher.h"

#include "agent/AgentLog.h"
#include "agent/PerchApp_Utility.h"
#include "platform/core/Bundle.h"
#include "platform/system/Application.h"
#include "platform/system/RunLoopMode.h"
#include "platform/ui/LocalizedText.h"
#include "platform/ui/TextFormat.h"
#include "platform/workspace/Workspace.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <array>
#include <chrono>

namespace perch::agent {

namespace {

// Image names of the status icon: usable, and device cannot be used.
const std::array<QString, 2> sAppIcon = {QStringLiteral("bex_osx"),
                                         QStringLiteral("bex_osx_disable")};

constexpr int kDrainLastReading = 20;

// The answer of the alert's default button.
constexpr std::int32_t kAlertDefaultReturn = 1;
constexpr std::int32_t kAlertNotMade = -2;

// Why the main application could not be started from bundlePath ("" when utility found none).
QString launchProblem(const QString& bundlePath, const PerchApp_Utility& utility) {
    if (bundlePath.isEmpty())
        return QStringLiteral("no main application: no bundle named %1 whose program is named %2 "
                              "holds the agent's bundle %3")
            .arg(utility.stringFromInfoDict(QStringLiteral("QMMainAppName")),
                 stringByDeletingPathExtension(
                     utility.stringFromInfoDict(QStringLiteral("QMMainAppName"))),
                 utility.ownBundlePath());
    const auto bundle = Bundle::withPath(bundlePath.toStdString());
    const auto program = bundle ? bundle->executablePath() : std::nullopt;
    const QString programPath = program ? QString::fromStdString(*program) : bundlePath;
    const QFileInfo file(programPath);
    if (!file.isFile() || !file.isExecutable())
        return QStringLiteral("%1 is missing or not executable").arg(programPath);
    return QStringLiteral("%1 could not be started").arg(programPath);
}

} // namespace

ButtonWatcher::ButtonWatcher(AgentState& state, PerchApp_Utility& utility, const Clock& clock,
                             Callbacks callbacks)
    : mState(state), mUtility(utility), mClock(clock), mCallbacks(std::move(callbacks)) {}

ButtonWatcher::~ButtonWatcher() = default;

QString ButtonWatcher::statusIconName(std::int32_t connectStatus) {
    return sAppIcon[connectStatus == PERCH_CONNECTION_UNUSABLE ? 1 : 0];
}

void ButtonWatcher::clearDeviceBtnStatus() {
    const double start = mClock.secondsSince1970();
    const double drainSeconds = std::chrono::duration<double>(mTimings.drain).count();
    std::uint32_t btnStatus = PERCH_BUTTON_NONE;
    std::uint32_t usbLocID = 0;
    std::int32_t status = PERCH_CONNECTION_USABLE;
    for (int reading = 0;; ++reading) {
        status = mUtility.dsButtonStatusCheck(&btnStatus, &usbLocID);
        if (btnStatus == PERCH_BUTTON_NONE)
            break;
        if (mClock.secondsSince1970() - start > drainSeconds)
            break;
        if (reading == kDrainLastReading)
            break;
    }
    mState.mConnectErr = status;
    mState.mButtonStatus = PERCH_BUTTON_NONE;
}

void ButtonWatcher::checkConnectStatus(QTimer*) {
    ++mTicks;
    // Ticks belong to the default mode: none acts while an alert or a wait for a reply runs.
    if (!RunLoopMode::isDefault())
        return;
    if (!mState.isValidWatchingDeviceBtn())
        return;
    std::uint32_t btnStatus = PERCH_BUTTON_NONE;
    std::uint32_t usbLocID = 0;
    const std::int32_t status = mUtility.dsButtonStatusCheck(&btnStatus, &usbLocID);
    checkScannerAction(status, btnStatus);
}

void ButtonWatcher::checkScannerAction(std::int32_t connectStatus, std::uint32_t btnStatus) {
    if (connectStatus == mState.mConnectErr && btnStatus == mState.mButtonStatus)
        return;
    const std::int32_t previous = mState.mConnectErr;
    if (mState.mOpenAppStatus)
        mCallbacks.transConnectInfo(static_cast<std::int16_t>(connectStatus), btnStatus,
                                    mState.mOpenAppStatus);
    else if (btnStatus != PERCH_BUTTON_NONE)
        launchMainApp();
    else if (mState.mStartingAppPlugInScn && previous == PERCH_CONNECTION_UNUSABLE &&
             connectStatus == PERCH_CONNECTION_USABLE)
        launchMainApp();
    mState.mConnectErr = connectStatus;
    mState.mButtonStatus = btnStatus;
    mCallbacks.connectionChanged(connectStatus);
    // Job items can be chosen only with a usable scanner.
    if ((previous == PERCH_CONNECTION_USABLE) != (connectStatus == PERCH_CONNECTION_USABLE))
        mCallbacks.menuStateChanged();
}

bool ButtonWatcher::launchMainApp() {
    if (mState.mOpenAppStatus)
        return true;
    const QString path = mUtility.getMainAppPath();
    using OpenResult = Workspace::OpenResult;
    OpenResult result = OpenResult::Failed;
    if (!path.isEmpty()) {
        terminateTimer();
        result = Workspace::shared().openApplication(path);
        if (result == OpenResult::Failed)
            runTimer();
    }
    const bool opened = result != OpenResult::Failed;
    if (result == OpenResult::Started) {
        qCInfo(lcLaunch).noquote() << "started the main application" << path;
    } else if (result == OpenResult::AlreadyRunning) {
        qCInfo(lcLaunch).noquote()
            << "the main application runs or is starting; not started again:" << path;
    } else {
        qCWarning(lcLaunch).noquote()
            << "cannot start the main application:" << launchProblem(path, mUtility);
        showAlert();
    }
    return opened;
}

std::int32_t ButtonWatcher::showAlert() {
    const QString appName =
        stringByDeletingPathExtension(mUtility.stringFromInfoDict(QStringLiteral("QMMainAppName")));
    if (Application* app = Application::shared())
        app->activateIgnoringOtherApps(true);
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return kAlertNotMade;

    const QString error = localizedText(QStringLiteral("Error"), mUtility.ownBundle());
    QMessageBox alert(QMessageBox::Critical, error, error);
    alert.setInformativeText(formatWithString(
        localizedText(QStringLiteral("Err_Message"), mUtility.ownBundle()), appName));
    QPushButton* ok = alert.addButton(localizedText(QStringLiteral("OK"), mUtility.ownBundle()),
                                      QMessageBox::AcceptRole);
    alert.setDefaultButton(ok);
    RunLoopMode::ModalScope modal;
    alert.exec();
    return alert.clickedButton() == ok ? kAlertDefaultReturn : 0;
}

void ButtonWatcher::setTimings(const ButtonWatcherTimings& timings) {
    mTimings = timings;
    if (mConnectStatusTimer)
        mConnectStatusTimer->setInterval(timings.pollInterval);
}

void ButtonWatcher::runTimer() {
    if (mConnectStatusTimer)
        return;
    mConnectStatusTimer = std::make_unique<QTimer>(this);
    QTimer* timer = mConnectStatusTimer.get();
    timer->setObjectName(kTimerName);
    timer->setInterval(mTimings.pollInterval);
    connect(timer, &QTimer::timeout, this, [this, timer] { checkConnectStatus(timer); });
    timer->start();
}

void ButtonWatcher::terminateTimer() {
    if (!mConnectStatusTimer)
        return;
    mConnectStatusTimer->stop();
    // The tick itself may be what stops polling: the timer goes once its signal has returned,
    // no longer the watcher's.
    mConnectStatusTimer->setParent(nullptr);
    mConnectStatusTimer.release()->deleteLater();
}

} // namespace perch::agent
