#pragma once

#include "agent/ButtonWatcherTimings.h"
#include "link/LinkTimings.h"

namespace perch {
class Bundle;
}

// The timings of the agent's parts as its Info.plist sets them: each key holds a whole number of
// milliseconds greater than zero, as a string or an integer; an absent key, or one holding
// anything else (logged), keeps the shipped value. The keys are for vendors' test rigs and this
// project's tests; a shipped agent leaves them out.
//   PerchPollInterval      the button watcher's poll interval (shipped: 500)
//   PerchDrainTime         the start-up drain's longest time (shipped: 3000)
//   PerchLongestReplyWait  the longest wait for a reply; at most the shipped 3000
ButtonWatcherTimings buttonWatcherTimingsFrom(const perch::Bundle* agent);
LinkTimings linkTimingsFrom(const perch::Bundle* agent);
