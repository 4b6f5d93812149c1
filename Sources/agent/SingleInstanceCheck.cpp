/*
 * Searches a process table for a program that shares a bundle identifier with the main application
 * or the agent but runs from another executable. Both identities are read through the locator
 * before the walk, and the first match ends it.
 */
#include "agent/SingleInstanceCheck.h"

#include "agent/MainAppLocator.h"

#include <optional>
#include <string>

namespace perch::agent {

namespace {

struct BundleIdentity {
    std::optional<std::string> identifier;
    std::optional<std::string> executable;
};

BundleIdentity identityOf(const Bundle* bundle) {
    if (!bundle)
        return {};
    return {bundle->bundleIdentifier(), bundle->executablePath()};
}

// True when a process carries identity's identifier from another program than identity's.
bool isCopyFromElsewhere(const ProcessManager::Information& process,
                         const BundleIdentity& identity) {
    // Without a known executable path "elsewhere" has no meaning, so no process counts as a copy.
    if (!identity.executable)
        return false;
    if (process.executable == identity.executable)
        return false;
    // The presence test keeps an identity without an identifier from matching anything.
    return identity.identifier && process.bundleIdentifier == identity.identifier;
}

} // namespace

bool SingleInstanceCheck::isAppLaunched() const { return isAppLaunched(ProcessManager::system()); }

bool SingleInstanceCheck::isAppLaunched(const ProcessManager::Table& processes) const {
    const std::optional<Bundle> mainAppBundle = mLocator.mainAppBundle();
    // A main application that is not found gives an empty identity, which matches no process.
    const BundleIdentity mainApp = identityOf(mainAppBundle ? &*mainAppBundle : nullptr);
    const BundleIdentity agent = identityOf(mLocator.ownBundle());
    for (pid_t pid : ProcessManager::processes(processes)) {
        const auto process = processes.information(pid);
        if (process &&
            (isCopyFromElsewhere(*process, mainApp) || isCopyFromElsewhere(*process, agent)))
            return true;
    }
    return false;
}

} // namespace perch::agent
