// The button watcher: the start-up drain, the tick, the decision and the launch.
#include "agent/ButtonWatcher.h"

#include "agent/AgentLog.h"
#include "agent/DataSourceBridge.h"
#include "agent/MainAppLocator.h"
#include "agent/PerchApp_Utility.h"
#include "platform/core/Bundle.h"
#include "platform/system/RunLoopMode.h"

#include <QFileInfo>
#include <QTimer>

#include <array>
#include <chrono>

namespace perch::agent {

namespace {

// Image names of the status icon: usable, and device cannot be used.
const std::array<QString, 2> sAppIcon = {QStringLiteral("bex_osx"),
                                         QStringLiteral("bex_osx_disable")};

// Counted from zero, so reading 20 is the 21st and last.
constexpr int kDrainLastReading = 20;

// Why the main application could not be started from bundlePath ("" when locator found none).
QString launchProblem(const QString& bundlePath, const MainAppLocator& locator) {
    // The reasons go from the earliest failure to the latest: no bundle found, its program cannot
    // run, or the program looks runnable and the launcher still failed.
    if (bundlePath.isEmpty())
        return QStringLiteral("no main application: no bundle named %1 whose program is named %2 "
                              "holds the agent's bundle %3")
            .arg(locator.stringFromInfoDict(QStringLiteral("QMMainAppName")),
                 stringByDeletingPathExtension(
                     locator.stringFromInfoDict(QStringLiteral("QMMainAppName"))),
                 locator.ownBundlePath());
    const auto bundle = Bundle::withPath(bundlePath.toStdString());
    const auto program = bundle ? bundle->executablePath() : std::nullopt;
    // Without a program path the bundle folder is named instead. A folder is no file, so the check
    // below then reports that folder as missing or not executable.
    const QString programPath = program ? QString::fromStdString(*program) : bundlePath;
    const QFileInfo file(programPath);
    if (!file.isFile() || !file.isExecutable())
        return QStringLiteral("%1 is missing or not executable").arg(programPath);
    return QStringLiteral("%1 could not be started").arg(programPath);
}

} // namespace

ButtonWatcher::ButtonWatcher(const AgentState& state, const MainAppLocator& locator,
                             DataSourceBridge& bridge, ApplicationLauncher& launcher,
                             const Clock& clock, Callbacks callbacks)
    : mState(state), mLocator(locator), mBridge(bridge), mLauncher(launcher), mClock(clock),
      mCallbacks(std::move(callbacks)) {}

ButtonWatcher::~ButtonWatcher() = default;

QString ButtonWatcher::statusIconName(std::int32_t connectStatus) {
    return sAppIcon[connectStatus == PERCH_CONNECTION_UNUSABLE ? 1 : 0];
}

// Each exit is tested after a reading, so the device is read at least once. A press on reading 0
// and none on reading 1 ends the drain after two. When the bridge has no function, btnStatus stays
// at no press and the loop ends at once with the unusable status. No callback runs here, so icon
// and menu do not follow from the drain.
void ButtonWatcher::clearDeviceBtnStatus() {
    const double start = mClock.secondsSince1970();
    const double drainSeconds = std::chrono::duration<double>(mTimings.drain).count();
    std::uint32_t btnStatus = PERCH_BUTTON_NONE;
    std::uint32_t usbLocID = 0;
    std::int32_t status = PERCH_CONNECTION_USABLE;
    for (int reading = 0;; ++reading) {
        status = mBridge.dsButtonStatusCheck(&btnStatus, &usbLocID);
        if (btnStatus == PERCH_BUTTON_NONE)
            break;
        if (mClock.secondsSince1970() - start > drainSeconds)
            break;
        if (reading == kDrainLastReading)
            break;
    }
    // The first tick is compared with this status. The button is set to no press even if a limit
    // ended the loop, so a press still reported then counts as a change.
    mConnectErr = status;
    mButtonStatus = PERCH_BUTTON_NONE;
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
    const std::int32_t status = mBridge.dsButtonStatusCheck(&btnStatus, &usbLocID);
    checkScannerAction(status, btnStatus);
}

// Only a change acts, so a held button acts once. With the application closed, going from usable
// with button 0 to usable with button 2 launches; another reading of 2 equals the kept one and
// returns; the release back to 0 is a change but launches nothing.
void ButtonWatcher::checkScannerAction(std::int32_t connectStatus, std::uint32_t btnStatus) {
    if (connectStatus == mConnectErr && btnStatus == mButtonStatus)
        return;
    const std::int32_t previous = mConnectErr;
    if (mState.mOpenAppStatus)
        mCallbacks.transConnectInfo(static_cast<std::int16_t>(connectStatus), btnStatus,
                                    mState.mOpenAppStatus);
    else if (btnStatus != PERCH_BUTTON_NONE)
        launchMainApp();
    else if (mState.mStartingAppPlugInScn && previous == PERCH_CONNECTION_UNUSABLE &&
             connectStatus == PERCH_CONNECTION_USABLE)
        launchMainApp();
    // Stored even when the launch failed, so the same press does not raise the alert again at each
    // tick.
    mConnectErr = connectStatus;
    mButtonStatus = btnStatus;
    // Also called when only the button changed, so the receiver can get the same status twice
    // running.
    mCallbacks.connectionChanged(connectStatus);
    // Job items can be chosen only with a usable scanner.
    if ((previous == PERCH_CONNECTION_USABLE) != (connectStatus == PERCH_CONNECTION_USABLE))
        mCallbacks.menuStateChanged();
}

bool ButtonWatcher::launchMainApp() {
    if (mState.mOpenAppStatus)
        return true;
    const QString path = mLocator.getMainAppPath();
    using OpenResult = ApplicationLauncher::OpenResult;
    OpenResult result = OpenResult::Failed;
    if (!path.isEmpty()) {
        // Polling resumes below only if the launch failed; after Started or AlreadyRunning it
        // stays off until runTimer is called again. A failed launch also turns polling on when it
        // was off before.
        terminateTimer();
        result = mLauncher.openApplication(path);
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
            << "cannot start the main application:" << launchProblem(path, mLocator);
        mCallbacks.showAlert();
    }
    return opened;
}

void ButtonWatcher::setTimings(const ButtonWatcherTimings& timings) {
    mTimings = timings;
    if (mConnectStatusTimer)
        mConnectStatusTimer->setInterval(timings.pollInterval);
}

void ButtonWatcher::runTimer() {
    if (mConnectStatusTimer)
        return;
    // The timer has two owners, the unique_ptr and the parent. On destruction the member goes
    // first and the timer takes itself off its parent's list, so it is deleted once.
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
    // Releasing the pointer makes isPolling() false at once, so runTimer can create a new timer
    // before the event loop deletes this one.
    mConnectStatusTimer.release()->deleteLater();
}

} // namespace perch::agent
