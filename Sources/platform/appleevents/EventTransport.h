#pragma once

#include "platform/appleevents/AppleEvent.h"

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>

namespace perch {

// What the agent's parts ask of the event transport: take events of a kind to a handler, send an
// event, and tell who sent the one being handled. The event manager answers over the session bus
// (AppleEventManager.h says how); tests stand in with a fake (Tests/support) that records what
// is sent and hands events to the handlers directly.
class EventTransport {
public:
    using EventHandler = std::function<void(const AppleEvent& event, AppleEvent& reply)>;

    virtual ~EventTransport() = default;

    // From now on, events of this class and identifier go to handler, which fills the reply.
    virtual void setEventHandler(AEEventClass eventClass, AEEventID eventID,
                                 EventHandler handler) = 0;
    // Sends event to the application that target addresses, with the send mode's wait; answers
    // ae::kNoErr or the failure's status.
    virtual std::int32_t sendMessage(const AppleEvent& event, const AEDesc& target,
                                     std::int32_t sendMode, long timeoutMs, AppleEvent* reply) = 0;
    // The process that sent the event being handled; nullopt outside a handler or when it is
    // not known.
    virtual std::optional<pid_t> currentSenderPid() const = 0;

protected:
    EventTransport() = default;
    EventTransport(const EventTransport&) = default;
    EventTransport& operator=(const EventTransport&) = default;
};

} // namespace perch
