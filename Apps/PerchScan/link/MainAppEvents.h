#pragma once

#include "platform/appleevents/AppleEvent.h"

class AgentRequests;
class ScanLog;

namespace perch {
class AppleEventManager;
}

// The events the agent sends to the main application: each is logged as one line "event "
// followed by the event's text (EventText.h), then handed to requests. 'Data' is answered with
// 'Rtrn' 0 once requests has written the settings out.
class MainAppEvents {
public:
    // Installs the handlers on manager; log and requests must outlive them.
    MainAppEvents(perch::AppleEventManager& manager, const ScanLog& log, AgentRequests& requests);
    // The handlers hold this object's address.
    MainAppEvents(const MainAppEvents&) = delete;
    MainAppEvents& operator=(const MainAppEvents&) = delete;

private:
    void logEvent(const perch::AppleEvent& event) const;

    const ScanLog& mLog;
    AgentRequests& mRequests;
};
