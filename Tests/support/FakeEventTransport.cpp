/*
 * Stores handlers by event class and ID, and lets a test play both ends: sendMessage records what
 * goes out, deliver runs the handler for what comes in.
 */
#include "FakeEventTransport.h"

namespace perch::test {

void FakeEventTransport::setEventHandler(AEEventClass eventClass, AEEventID eventID,
                                         EventHandler handler) {
    mHandlers[{eventClass, eventID}] = std::move(handler);
}

std::int32_t FakeEventTransport::sendMessage(const AppleEvent& event, const AEDesc& target,
                                             std::int32_t sendMode, long timeoutMs,
                                             AppleEvent* replyOut) {
    sent.push_back({event, target, sendMode, timeoutMs});
    // A null replyOut means no reply is wanted; otherwise reply is copied, whatever status says.
    if (replyOut)
        *replyOut = reply;
    return status;
}

std::optional<AppleEvent> FakeEventTransport::deliver(const AppleEvent& event,
                                                      std::optional<pid_t> sender) {
    const auto handler = mHandlers.find({event.eventClass(), event.eventID()});
    if (handler == mHandlers.end())
        return std::nullopt;
    // Set only around the handler's call, so currentSenderPid() names nobody between deliveries.
    mSender = sender;
    AppleEvent answer;
    handler->second(event, answer);
    mSender.reset();
    return answer;
}

} // namespace perch::test
