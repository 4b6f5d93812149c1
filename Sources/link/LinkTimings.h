#pragma once

#include "platform/appleevents/AppleEventManager.h"

#include <chrono>

// The longest the agent waits for the main application's reply to a waited event ('Data',
// 'verI'). The default is the shipped value, the event manager's own bound, which no longer wait
// can pass; the agent's Info.plist may set a shorter one (see AgentTimings.h).
struct LinkTimings {
    std::chrono::milliseconds longestReplyWait{perch::kLongestReplyWait};
};
