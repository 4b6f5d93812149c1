#pragma once

#include "link/LinkTimings.h"
#include "platform/appleevents/AppleEvent.h"
#include "platform/core/Bundle.h"
#include "state/AgentState.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace perch::link {

// The main application's address: its bundle identifier; nullopt without a bundle or identifier.
std::optional<AEDesc> targetDescriptor(const std::optional<Bundle>& mainAppBundle);

// The agent's link to the main application: the address it sends to, the six events it sends,
// and the three events it takes (the status query, the connect event, the watch switch), on the
// shared state.
class MainAppLink : public QObject {
    Q_OBJECT

public:
    // What the link asks of the rest of the agent.
    struct Callbacks {
        // The main application's bundle folder, found afresh; empty when there is none.
        std::function<QString()> mainAppPath;
        // The status query has marked the main application running: the version panel hides,
        // polling runs, the menu follows.
        std::function<void()> statusQueried;
        // Starts the main application (a press or a request while it does not run).
        std::function<bool()> launchMainApp;
        // Reads the settings once the main application has answered 'Data'.
        std::function<void()> readSettings;
    };

    MainAppLink(AgentState& state, Callbacks callbacks);

    // The address sends go to; without one nothing is sent.
    void setTarget(std::optional<AEDesc> target) { mTargetAppAed = std::move(target); }
    const std::optional<AEDesc>& target() const { return mTargetAppAed; }

    // The longest wait for a reply: the shipped value until set otherwise.
    void setTimings(const LinkTimings& timings) { mTimings = timings; }
    const LinkTimings& timings() const { return mTimings; }

    // --- Sends ---
    void transConnectInfo(std::int16_t connectStatus, std::uint32_t btnStatus,
                          std::uint32_t appStatus);
    // Asks for 'Data' and waits for the reply, then reads the settings; without an address,
    // nothing.
    void transAppDataCheck(bool flag);
    void transCloseAppInfo();
    void transAppActiveWindowInfo();
    void transVersionPanelInfo();
    void transScanInfo(std::int32_t jobNumber);

    // --- Incoming events ---
    // Installs the three handlers with the event manager; each holds this link weakly.
    void setAppleEvent();
    void handleCheckStatus(const AppleEvent& event, AppleEvent& reply);
    void handleButtonAction(const AppleEvent& event, AppleEvent& reply);
    void handleChangeValidWatchingDeviceBtn(const AppleEvent& event, AppleEvent& reply);

private:
    // Counts the sender of the status query as a process of the main application.
    void countSenderAsMainApp();

    AgentState& mState;
    Callbacks mCallbacks;
    std::optional<AEDesc> mTargetAppAed;
    LinkTimings mTimings;
};

} // namespace perch::link
