#pragma once

#include "platform/system/ProcessManager.h"

namespace perch::agent {

class MainAppLocator;

// The single-instance test of the agent's start: whether another copy of the agent, or of the
// main application, runs from another place.
class SingleInstanceCheck {
public:
    // The agent's and the main application's bundles are those locator finds; locator outlives
    // the check.
    explicit SingleInstanceCheck(const MainAppLocator& locator) : mLocator(locator) {}

    // True when a process carries the main application's bundle identifier, or the agent's own,
    // from another program than the located one: among the system's processes, or those of the
    // table given.
    bool isAppLaunched() const;
    bool isAppLaunched(const ProcessManager::Table& processes) const;

private:
    const MainAppLocator& mLocator;
};

} // namespace perch::agent
