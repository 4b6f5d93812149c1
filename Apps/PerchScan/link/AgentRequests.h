#pragma once

#include <cstdint>

// What the agent asks of the main application, one operation per event it sends
// (docs/link-protocol.md, section 4). MainAppEvents calls these on the main thread, one at a time.
class AgentRequests {
public:
    virtual ~AgentRequests() = default;

    // 'thZB'/'Cnct': the scanner's connection status (-1: cannot be used, 0: usable) or its
    // button status (0: no press) changed.
    virtual void scannerChanged(std::int32_t connectionStatus, std::uint32_t buttonStatus) = 0;
    // 'thZB'/'Data': write the preferences file out; the agent reads it once this returns.
    virtual void writeSettingsOut() = 0;
    // 'thZB'/'verI': present the version information. The agent waits for this to return.
    virtual void showVersion() = 0;
    // 'thZB'/'actW': bring the window to the front.
    virtual void showWindow() = 0;
    // 'thZB'/'Scan': run the scan job with this number (-1: the first-scan job).
    virtual void runJob(std::int32_t jobNumber) = 0;
    // 'aevt'/'quit'.
    virtual void quit() = 0;
};
