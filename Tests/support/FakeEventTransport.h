#pragma once

#include "platform/appleevents/EventTransport.h"

#include <map>
#include <utility>
#include <vector>

namespace perch::test {

// An event transport that sends nothing anywhere: it records the events sent, answers with a set
// status and reply, and hands events to the handlers installed as if they had come from a process
// it names.
class FakeEventTransport final : public EventTransport {
public:
    struct Sent {
        AppleEvent event;
        AEDesc target;
        std::int32_t sendMode = 0;
        long timeoutMs = 0;
    };

    // What sendMessage answers, and the reply it gives to a send that waits.
    std::int32_t status = 0;
    AppleEvent reply;
    // The events sent, in order.
    std::vector<Sent> sent;

    void setEventHandler(AEEventClass eventClass, AEEventID eventID, EventHandler handler) override;
    std::int32_t sendMessage(const AppleEvent& event, const AEDesc& target, std::int32_t sendMode,
                             long timeoutMs, AppleEvent* reply) override;
    std::optional<pid_t> currentSenderPid() const override { return mSender; }

    // Hands event to its handler as sent by process sender; answers the reply, or nullopt when no
    // handler takes the event.
    std::optional<AppleEvent> deliver(const AppleEvent& event, std::optional<pid_t> sender = {});

private:
    std::map<std::pair<AEEventClass, AEEventID>, EventHandler> mHandlers;
    std::optional<pid_t> mSender;
};

} // namespace perch::test
