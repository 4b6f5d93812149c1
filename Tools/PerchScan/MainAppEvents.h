#pragma once

#include "platform/appleevents/AppleEvent.h"

class DataReplyDelay;
class ScanLog;

namespace perch {
class AppleEventManager;
}

// The events the agent sends to the main application, each logged as one line "event " followed
// by the event's text (EventText.h). 'Data' is answered once the reply delay has passed; 'quit'
// ends the program.
class MainAppEvents {
public:
    // Installs the handlers on manager; log and dataReplyDelay must outlive them.
    MainAppEvents(perch::AppleEventManager& manager, const ScanLog& log,
                  DataReplyDelay& dataReplyDelay);
    // The handlers hold this object's address.
    MainAppEvents(const MainAppEvents&) = delete;
    MainAppEvents& operator=(const MainAppEvents&) = delete;

private:
    void logEvent(const perch::AppleEvent& event) const;
    void handleData(const perch::AppleEvent& event, perch::AppleEvent& reply);
    void handleQuit(const perch::AppleEvent& event);

    const ScanLog& mLog;
    DataReplyDelay& mDataReplyDelay;
};
