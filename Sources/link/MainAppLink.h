#pragma once

#include "link/LinkTimings.h"
#include "platform/appleevents/AppleEvent.h"
#include "platform/appleevents/EventTransport.h"
#include "platform/core/Bundle.h"
#include "platform/workspace/ApplicationLauncher.h"
#include "state/AgentState.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <utility>

namespace perch::link {

// The main application's address: its bundle identifier; nullopt without a bundle or identifier.
std::optional<AEDesc> targetDescriptor(const std::optional<Bundle>& mainAppBundle);

// The agent's link to the main application: the address it sends to, the six events it sends,
// the three events it takes (the status query, the connect event, the watch switch), and the job
// the main application is to run once it has started.
class MainAppLink : public QObject {
    Q_OBJECT

public:
    // The device's reading that the status query answers with.
    struct DeviceReading {
        std::int32_t connectErr = 0;
        std::uint32_t buttonStatus = 0;
    };

    // What the link asks of the rest of the agent.
    struct Callbacks {
        // The main application's bundle folder, found afresh; empty when there is none.
        std::function<QString()> mainAppPath;
        // The device's last reading.
        std::function<DeviceReading()> deviceReading;
        // The running main application reports the button's status.
        std::function<void(std::uint32_t btnStatus)> buttonReported;
        // The status query has marked the main application running: the version panel hides,
        // polling runs, the menu follows.
        std::function<void()> statusQueried;
        // Starts the main application (a press or a request while it does not run).
        std::function<bool()> launchMainApp;
        // Reads the settings once the main application has answered 'Data'.
        std::function<void()> readSettings;
    };

    // Events go and come through events (none: nothing is sent or taken); the senders of status
    // queries are counted as the main application's processes by launcher. Both outlive the link.
    MainAppLink(AgentState& state, EventTransport* events, ApplicationLauncher& launcher,
                Callbacks callbacks);

    // The job the main application is to run once it has started, which its status query learns;
    // 0 for none.
    std::int32_t scanModeNum() const { return mScanModeNum; }
    void setScanModeNum(std::int32_t jobNumber) { mScanModeNum = jobNumber; }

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
    // Installs the three handlers with the event transport; each holds this link weakly.
    void setAppleEvent();
    void handleCheckStatus(const AppleEvent& event, AppleEvent& reply);
    void handleButtonAction(const AppleEvent& event, AppleEvent& reply);
    void handleChangeValidWatchingDeviceBtn(const AppleEvent& event, AppleEvent& reply);

private:
    // Counts the sender of the status query as a process of the main application.
    void countSenderAsMainApp();

    // Sends one event to the main application at the address, its parameters attached in the
    // given order (sendMessage's modes and waits).
    void sendToMainApp(AEEventClass eventClass, AEEventID eventID,
                       std::initializer_list<std::pair<AEKeyword, AEDesc>> parameters,
                       std::int32_t sendMode, std::chrono::milliseconds longestWait = {});

    AgentState& mState;
    EventTransport* mEvents;
    ApplicationLauncher& mLauncher;
    Callbacks mCallbacks;
    std::optional<AEDesc> mTargetAppAed;
    LinkTimings mTimings;
    std::int32_t mScanModeNum = 0;
};

} // namespace perch::link
