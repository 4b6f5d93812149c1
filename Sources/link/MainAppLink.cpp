// The main application link: its address, the six events the agent sends, and the three events
// it takes.
#include "link/MainAppLink.h"

#include "link/LaunchStatus.h"
#include "link/LinkLog.h"
#include "platform/system/RunLoopMode.h"

#include <QPointer>

namespace perch::link {

namespace {

constexpr std::int32_t kNoReplyMode = ae::kAECanInteract;
constexpr std::int32_t kWaitReplyMode = ae::kAEWaitReply | ae::kAECanInteract;

// The 'Parm' value of 'verI' and 'actW'.
constexpr std::int32_t kRequest = 1;

// The watch switch's value that turns the watching on; any other turns it off.
constexpr std::int32_t kWatchOn = 1;

} // namespace

std::optional<AEDesc> targetDescriptor(const std::optional<Bundle>& mainAppBundle) {
    if (!mainAppBundle)
        return std::nullopt;
    const auto identifier = mainAppBundle->bundleIdentifier();
    if (!identifier)
        return std::nullopt;
    return AEDesc{ae::kTypeBundleID, Bytes(identifier->begin(), identifier->end())};
}

MainAppLink::MainAppLink(AgentState& state, EventTransport* events, ApplicationLauncher& launcher,
                         Callbacks callbacks)
    : mState(state), mEvents(events), mLauncher(launcher), mCallbacks(std::move(callbacks)) {}

// Without an address or a transport nothing is built or sent. A waited event blocks this thread
// until the reply comes or longestWait runs out; the reply is dropped. A send that fails is
// logged and the agent carries on as if the event had been delivered.
void MainAppLink::sendToMainApp(AEEventClass eventClass, AEEventID eventID,
                                std::initializer_list<std::pair<AEKeyword, AEDesc>> parameters,
                                std::int32_t sendMode, std::chrono::milliseconds longestWait) {
    if (!mTargetAppAed || !mEvents)
        return;
    AppleEvent event(eventClass, eventID);
    for (const auto& [keyword, desc] : parameters)
        event.setParamDescriptor(keyword, desc);
    std::int32_t status = ae::kNoErr;
    if ((sendMode & ae::kAEWaitReply) != ae::kAEWaitReply) {
        status =
            mEvents->sendMessage(event, *mTargetAppAed, sendMode, ae::kAEDefaultTimeout, nullptr);
    } else {
        // No tick may act while the agent waits, even should the wait ever run the event loop.
        const RunLoopMode::ModalScope waiting;
        AppleEvent reply;
        status = mEvents->sendMessage(event, *mTargetAppAed, sendMode,
                                      static_cast<long>(longestWait.count()), &reply);
    }
    if (status != ae::kNoErr)
        qCInfo(lcMainApp).noquote() << "event" << QString::fromStdString(fourCharCodeText(eventID))
                                    << "to the main application not delivered: status" << status;
}

void MainAppLink::transConnectInfo(std::int16_t connectStatus, std::uint32_t btnStatus,
                                   std::uint32_t appStatus) {
    sendToMainApp(ae::kClassPerch, ae::kConnect,
                  {{ae::kParam, AEDesc::withInt16(connectStatus)},
                   {ae::kButtonStatus, AEDesc::withInt32(static_cast<std::int32_t>(btnStatus))},
                   {ae::kAppStatus, AEDesc::withInt32(static_cast<std::int32_t>(appStatus))}},
                  kNoReplyMode);
}

void MainAppLink::transAppDataCheck(bool) {
    // Without an address there is nobody to ask, and the settings are not read either: the menu
    // then keeps its fixed items only.
    if (!mTargetAppAed)
        return;
    sendToMainApp(ae::kClassPerch, ae::kData, {}, kWaitReplyMode, mTimings.longestReplyWait);
    mCallbacks.readSettings();
}

void MainAppLink::transCloseAppInfo() {
    sendToMainApp(ae::kCoreEventClass, ae::kQuitApplication, {}, kNoReplyMode);
}

void MainAppLink::transAppActiveWindowInfo() {
    sendToMainApp(ae::kClassPerch, ae::kActivateWindow, {{ae::kParam, AEDesc::withInt32(kRequest)}},
                  kNoReplyMode);
}

void MainAppLink::transVersionPanelInfo() {
    sendToMainApp(ae::kClassPerch, ae::kVersionInfo, {{ae::kParam, AEDesc::withInt32(kRequest)}},
                  kWaitReplyMode, mTimings.longestReplyWait);
}

void MainAppLink::transScanInfo(std::int32_t jobNumber) {
    sendToMainApp(ae::kClassPerch, ae::kScan, {{ae::kParam, AEDesc::withInt32(jobNumber)}},
                  kNoReplyMode);
}

void MainAppLink::setAppleEvent() {
    if (!mEvents)
        return;
    // Each handler holds the link weakly: once the link has gone, events change nothing.
    using Handler = void (MainAppLink::*)(const AppleEvent&, AppleEvent&);
    auto forward = [link = QPointer<MainAppLink>(this)](Handler handler) {
        return [link, handler](const AppleEvent& event, AppleEvent& reply) {
            if (link)
                (link->*handler)(event, reply);
        };
    };
    mEvents->setEventHandler(ae::kClassControl, ae::kCheckStatus,
                             forward(&MainAppLink::handleCheckStatus));
    mEvents->setEventHandler(ae::kClassPerch, ae::kConnect,
                             forward(&MainAppLink::handleButtonAction));
    mEvents->setEventHandler(ae::kClassControl, ae::kWatchSwitch,
                             forward(&MainAppLink::handleChangeValidWatchingDeviceBtn));
}

// Counts the process that sent the status query as a process of the main application, whatever
// program it runs: the main application has ended once it and every other process counted for
// the main application have ended. A sender that has already gone (the bus no longer knows it)
// has ended: with no other process counted, the main application's end follows at once.
void MainAppLink::countSenderAsMainApp() {
    const QString mainAppPath = mCallbacks.mainAppPath();
    if (mainAppPath.isEmpty())
        return;
    const auto sender = mEvents ? mEvents->currentSenderPid() : std::nullopt;
    mLauncher.watchProcess(sender.value_or(0), mainAppPath);
}

void MainAppLink::handleCheckStatus(const AppleEvent&, AppleEvent& reply) {
    const DeviceReading reading = mCallbacks.deviceReading();
    const LaunchStatus status =
        launchStatusFor(reading.buttonStatus, reading.connectErr, mScanModeNum);
    reply.setParamDescriptor(ae::kReturn,
                             AEDesc{ae::kTypeStatusReply, statusReplyPropertyList(status)});
    mState.mOpenAppStatus = true;
    countSenderAsMainApp();
    mCallbacks.statusQueried();
}

void MainAppLink::handleButtonAction(const AppleEvent& event, AppleEvent&) {
    const auto btnStatus = static_cast<std::uint32_t>(event.int32Param(ae::kButtonStatus));
    const std::int32_t launchRequest = event.int32Param(ae::kAppStatus);
    if (mState.mOpenAppStatus) {
        mCallbacks.buttonReported(btnStatus);
        transConnectInfo(0, btnStatus, mState.mOpenAppStatus);
    } else if (launchRequest != 0 || mState.mStartingAppPlugInScn) {
        mCallbacks.launchMainApp();
    }
}

void MainAppLink::handleChangeValidWatchingDeviceBtn(const AppleEvent& event, AppleEvent&) {
    mState.mIsValidWatchingDeviceBtn = event.int32Param(ae::kParam) == kWatchOn;
}

} // namespace perch::link
