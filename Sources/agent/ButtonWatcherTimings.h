#pragma once

#include <chrono>

// How often the button watcher reads the device, and how long the start-up drain reads away a
// press still reported from before the agent started. The defaults are the shipped values; the
// agent's Info.plist may set others (see AgentTimings.h).
struct ButtonWatcherTimings {
    std::chrono::milliseconds pollInterval{500};
    std::chrono::milliseconds drain{3000};
};
