// The six events the agent sends to the main application.
#include "PerchAppCntlr.h"

#include "AppleEventManager.h"
#include "RunLoopMode.h"

#include <initializer_list>
#include <utility>

namespace {

using perch::AEDesc;
using perch::AppleEvent;
namespace ae = perch::ae;

constexpr std::int32_t kNoReplyMode = ae::kAECanInteract;
constexpr std::int32_t kWaitReplyMode = ae::kAEWaitReply | ae::kAECanInteract;

// The 'Parm' value of 'verI' and 'actW'.
constexpr std::int32_t kRequest = 1;

// Sends one event to the main application at target, its parameters attached in the given order.
// Without an address nothing is built or sent. A waited event blocks this thread until the reply
// comes or the manager's longest wait runs out; the reply is dropped and the send's status is
// not looked at: the agent carries on as if the event had been delivered.
void sendToMainApp(const std::optional<AEDesc>& target, perch::AEEventClass eventClass,
                   perch::AEEventID eventID,
                   std::initializer_list<std::pair<perch::AEKeyword, AEDesc>> parameters,
                   std::int32_t sendMode) {
    if (!target)
        return;
    perch::AppleEventManager* manager = perch::AppleEventManager::shared();
    if (!manager)
        return;
    AppleEvent event(eventClass, eventID);
    for (const auto& [keyword, desc] : parameters)
        event.setParamDescriptor(keyword, desc);
    if ((sendMode & ae::kAEWaitReply) != ae::kAEWaitReply) {
        manager->sendMessage(event, *target, sendMode, ae::kAEDefaultTimeout, nullptr);
        return;
    }
    // No tick may act while the agent waits, even should the wait ever run the event loop.
    const perch::RunLoopMode::ModalScope waiting;
    AppleEvent reply;
    manager->sendMessage(event, *target, sendMode, ae::kAEDefaultTimeout, &reply);
}

} // namespace

void PerchAppCntlr::transConnectInfo(std::int16_t connectStatus, std::uint32_t btnStatus,
                                     std::uint32_t appStatus) {
    sendToMainApp(mTargetAppAed, ae::kClassPerch, ae::kConnect,
                  {{ae::kParam, AEDesc::withInt16(connectStatus)},
                   {ae::kButtonStatus, AEDesc::withInt32(static_cast<std::int32_t>(btnStatus))},
                   {ae::kAppStatus, AEDesc::withInt32(static_cast<std::int32_t>(appStatus))}},
                  kNoReplyMode);
}

void PerchAppCntlr::transAppDataCheck(bool) {
    // Without an address there is nobody to ask, and the settings are not read either: the menu
    // then keeps its fixed items only.
    if (!mTargetAppAed)
        return;
    sendToMainApp(mTargetAppAed, ae::kClassPerch, ae::kData, {}, kWaitReplyMode);
    checkAppDataPlist(true);
}

void PerchAppCntlr::transCloseAppInfo() {
    sendToMainApp(mTargetAppAed, ae::kCoreEventClass, ae::kQuitApplication, {}, kNoReplyMode);
}

void PerchAppCntlr::transAppActiveWindowInfo() {
    sendToMainApp(mTargetAppAed, ae::kClassPerch, ae::kActivateWindow,
                  {{ae::kParam, AEDesc::withInt32(kRequest)}}, kNoReplyMode);
}

void PerchAppCntlr::transVersionPanelInfo() {
    sendToMainApp(mTargetAppAed, ae::kClassPerch, ae::kVersionInfo,
                  {{ae::kParam, AEDesc::withInt32(kRequest)}}, kWaitReplyMode);
}

void PerchAppCntlr::transScanInfo(std::int32_t jobNumber) {
    sendToMainApp(mTargetAppAed, ae::kClassPerch, ae::kScan,
                  {{ae::kParam, AEDesc::withInt32(jobNumber)}}, kNoReplyMode);
}
