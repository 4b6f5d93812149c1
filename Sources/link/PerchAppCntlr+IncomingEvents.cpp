// The three events the agent takes: the status query, the connect event and the watch switch.
#include "PerchAppCntlr.h"

#include "AppleEventManager.h"
#include "LaunchStatus.h"
#include "PerchApp_AboutWindow.h"
#include "PerchApp_Utility.h"
#include "Workspace.h"

#include <QPointer>

namespace {

using perch::AppleEvent;
namespace ae = perch::ae;

// The watch switch's value that turns the watching on; any other turns it off.
constexpr std::int32_t kWatchOn = 1;

// Counts the process that sent the status query as a process of the main application, whatever
// program it runs: the main application has ended once it and every other process counted for
// the main application have ended. A sender that has already gone (the bus no longer knows it)
// has ended: with no other process counted, the main application's end follows at once.
void countSenderAsMainApp() {
    const QString mainAppPath = PerchApp_Utility::getMainAppPath();
    if (mainAppPath.isEmpty())
        return;
    const perch::AppleEventManager* manager = perch::AppleEventManager::shared();
    const auto sender = manager ? manager->currentSenderPid() : std::nullopt;
    perch::Workspace::shared().watchProcess(sender.value_or(0), mainAppPath);
}

} // namespace

void PerchAppCntlr::setAppleEvent() {
    perch::AppleEventManager* manager = perch::AppleEventManager::shared();
    if (!manager)
        return;
    // Each handler holds the controller weakly: once the controller has gone, events change
    // nothing.
    using Handler = void (PerchAppCntlr::*)(const AppleEvent&, AppleEvent&);
    auto forward = [controller = QPointer<PerchAppCntlr>(this)](Handler handler) {
        return [controller, handler](const AppleEvent& event, AppleEvent& reply) {
            if (controller)
                (controller->*handler)(event, reply);
        };
    };
    manager->setEventHandler(ae::kClassControl, ae::kCheckStatus,
                             forward(&PerchAppCntlr::handleCheckStatus));
    manager->setEventHandler(ae::kClassPerch, ae::kConnect,
                             forward(&PerchAppCntlr::handleButtonAction));
    manager->setEventHandler(ae::kClassControl, ae::kWatchSwitch,
                             forward(&PerchAppCntlr::handleChangeValidWatchingDeviceBtn));
}

void PerchAppCntlr::handleCheckStatus(const AppleEvent&, AppleEvent& reply) {
    const LaunchStatus status = launchStatusFor(mButtonStatus, mConnectErr, mScanModeNum);
    reply.setParamDescriptor(ae::kReturn,
                             perch::AEDesc{ae::kTypeStatusReply, statusReplyPropertyList(status)});
    mOpenAppStatus = true;
    countSenderAsMainApp();
    if (mVersionPanel)
        mVersionPanel->orderOut();
    runTimer();
}

void PerchAppCntlr::handleButtonAction(const AppleEvent& event, AppleEvent&) {
    const auto btnStatus = static_cast<std::uint32_t>(event.int32Param(ae::kButtonStatus));
    const std::int32_t launchRequest = event.int32Param(ae::kAppStatus);
    if (mOpenAppStatus) {
        mButtonStatus = btnStatus;
        transConnectInfo(0, btnStatus, mOpenAppStatus);
    } else if (launchRequest != 0 || mStartingAppPlugInScn) {
        launchMainApp();
    }
}

void PerchAppCntlr::handleChangeValidWatchingDeviceBtn(const AppleEvent& event, AppleEvent&) {
    setIsValidWatchingDeviceBtn(event.int32Param(ae::kParam) == kWatchOn);
}
