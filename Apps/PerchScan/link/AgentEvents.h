#pragma once

#include "PerchScan/link/StatusReply.h"
#include "platform/appleevents/AppleEvent.h"

#include <cstdint>
#include <optional>

class ScanLog;

namespace perch {
class AppleEventManager;
}

// The events PerchScan sends to the agent (bundle identifier org.perch.PerchAgent).
class AgentEvents {
public:
    // log must outlive this object.
    AgentEvents(perch::AppleEventManager& manager, const ScanLog& log);

    // Sends the status query 'evCT'/'CkSt' and waits for the reply; logs
    // "launch type=T data=D" and answers it, or logs "status query failed: REASON" and answers
    // nullopt.
    std::optional<StatusReply> queryStatus();

    // Each sends its event without waiting, logs "sent " and the event's text with
    // " status=S", and answers the send's status (0: sent).
    // The watch switch 'evCT'/'Timr' with 'Parm' value (1: watch the device, other: do not).
    std::int32_t sendWatchSwitch(std::int32_t value);
    // The connect event 'thZB'/'Cnct' with 'PmSt' buttonStatus and 'PmLa' launchRequest.
    std::int32_t sendConnect(std::int32_t buttonStatus, std::int32_t launchRequest);

private:
    std::int32_t sendWithoutWaiting(const perch::AppleEvent& event);

    perch::AppleEventManager& mManager;
    const ScanLog& mLog;
};
