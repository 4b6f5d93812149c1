/*
 * Sends the agent its Apple events, addressed by bundle identifier, and logs how each went.
 * queryStatus() waits for a reply and decodes the status in it; the two send methods build an
 * event with integer parameters and pass it to sendWithoutWaiting(), which returns the manager's
 * status to the caller. The manager and the log are held by reference and must outlive this
 * object.
 */
#include "PerchScan/link/AgentEvents.h"

#include "PerchScan/link/EventText.h"
#include "PerchScan/link/ScanLog.h"
#include "PerchScan/link/StatusReply.h"
#include "platform/appleevents/AppleEventManager.h"

#include <optional>
#include <string_view>

namespace {

namespace ae = perch::ae;
using perch::AEDesc;
using perch::AppleEvent;

constexpr std::string_view kAgentBundleIdentifier = "org.perch.PerchAgent";

AEDesc agentAddress() {
    return AEDesc{ae::kTypeBundleID,
                  perch::Bytes(kAgentBundleIdentifier.begin(), kAgentBundleIdentifier.end())};
}

} // namespace

AgentEvents::AgentEvents(perch::AppleEventManager& manager, const ScanLog& log)
    : mManager(manager), mLog(log) {}

// No value means either that sending failed or that the reply held no usable status; the log tells
// the two apart.
std::optional<StatusReply> AgentEvents::queryStatus() {
    AppleEvent reply;
    const std::int32_t status =
        mManager.sendMessage(AppleEvent(ae::kClassControl, ae::kCheckStatus), agentAddress(),
                             ae::kAEWaitReply | ae::kAECanInteract, ae::kAEDefaultTimeout, &reply);
    if (status != ae::kNoErr) {
        mLog.append(QStringLiteral("status query failed: status=%1").arg(status));
        return std::nullopt;
    }
    const AEDesc* statusReply = reply.paramDescriptor(ae::kReturn);
    // The descriptor's type is checked before its bytes are decoded, so data of another type is
    // never read as a status. A missing parameter, a wrong type and undecodable bytes all end as
    // no answer.
    const auto answer = statusReply && statusReply->descriptorType == ae::kTypeStatusReply
                            ? readStatusReply(statusReply->data.data(), statusReply->data.size())
                            : std::nullopt;
    if (!answer) {
        mLog.append(QStringLiteral("status query failed: no status in the reply"));
        return std::nullopt;
    }
    mLog.append(QStringLiteral("launch type=%1 data=%2").arg(answer->launchType).arg(answer->data));
    return answer;
}

std::int32_t AgentEvents::sendWatchSwitch(std::int32_t value) {
    AppleEvent event(ae::kClassControl, ae::kWatchSwitch);
    event.setParamDescriptor(ae::kParam, AEDesc::withInt32(value));
    return sendWithoutWaiting(event);
}

std::int32_t AgentEvents::sendConnect(std::int32_t buttonStatus, std::int32_t launchRequest) {
    AppleEvent event(ae::kClassPerch, ae::kConnect);
    event.setParamDescriptor(ae::kButtonStatus, AEDesc::withInt32(buttonStatus));
    event.setParamDescriptor(ae::kAppStatus, AEDesc::withInt32(launchRequest));
    return sendWithoutWaiting(event);
}

// Without kAEWaitReply and with no reply to fill, the status covers the sending and not an answer
// from the agent. It is logged on success and failure alike.
std::int32_t AgentEvents::sendWithoutWaiting(const AppleEvent& event) {
    const std::int32_t status = mManager.sendMessage(event, agentAddress(), ae::kAECanInteract,
                                                     ae::kAEDefaultTimeout, nullptr);
    mLog.append(QStringLiteral("sent %1 status=%2").arg(eventText(event)).arg(status));
    return status;
}
