#pragma once

#include "agent/ButtonWatcherTimings.h"
#include "platform/system/Clock.h"
#include "platform/workspace/ApplicationLauncher.h"
#include "state/AgentState.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>

namespace perch::agent {

class DataSourceBridge;
class MainAppLocator;

// The button watcher: the device's last reading (its connection and button status), the
// start-up drain, the polling timer, the decision on each change of the scanner's state and the
// launch of the main application.
class ButtonWatcher : public QObject {
    Q_OBJECT

public:
    // What the watcher asks of the rest of the agent.
    struct Callbacks {
        // Passes a change on to the running main application.
        std::function<void(std::int16_t connectStatus, std::uint32_t btnStatus,
                           std::uint32_t appStatus)>
            transConnectInfo;
        // The scanner's connection status changed: the status icon follows.
        std::function<void(std::int32_t connectStatus)> connectionChanged;
        // The scanner became usable or unusable: the menu's enabling follows.
        std::function<void()> menuStateChanged;
        // The main application cannot be started: the alert.
        std::function<void()> showAlert;
    };

    // The device is read through bridge, the main application found by locator and started by
    // launcher; the drain measures its time on clock. All of them outlive the watcher.
    ButtonWatcher(const AgentState& state, const MainAppLocator& locator, DataSourceBridge& bridge,
                  ApplicationLauncher& launcher, const Clock& clock, Callbacks callbacks);
    ~ButtonWatcher() override;

    // The status icon's name for a connection status: "bex_osx_disable" for -1, else "bex_osx".
    static QString statusIconName(std::int32_t connectStatus);

    // The device's last reading: its connection status (-1: cannot be used) and its button
    // status (0: no press), as the data source or the main application last reported them.
    std::int32_t connectErr() const { return mConnectErr; }
    std::uint32_t buttonStatus() const { return mButtonStatus; }
    // The main application reports the button's status (its connect event), or has ended (no
    // press): the reading's button status becomes btnStatus.
    void noteButtonStatus(std::uint32_t btnStatus) { mButtonStatus = btnStatus; }

    // Reads the device until no press is reported (at most 21 readings or the drain's time), then
    // keeps its connection status and no press.
    void clearDeviceBtnStatus();
    // One tick: reads the device and acts on what changed, unless an alert or a wait is up or
    // the watching is off.
    void checkConnectStatus(QTimer* timer);
    void checkScannerAction(std::int32_t connectStatus, std::uint32_t btnStatus);
    // Starts the main application; polling pauses while it starts. Shows the alert when it
    // cannot be started. Answers whether it runs or was started.
    bool launchMainApp();

    // The poll interval and the drain's longest time: the shipped values until set otherwise
    // (before the drain, for the drain).
    void setTimings(const ButtonWatcherTimings& timings);
    const ButtonWatcherTimings& timings() const { return mTimings; }
    // The polling timer's ticks so far, whether or not they read the device.
    std::uint64_t ticks() const { return mTicks; }

    // The polling timer's object name; while polling, the timer is a child of the watcher.
    static constexpr const char* kTimerName = "connectStatusTimer";

    // Polling: a tick every poll interval while on.
    void runTimer();
    void terminateTimer();
    bool isPolling() const { return mConnectStatusTimer != nullptr; }

private:
    const AgentState& mState;
    const MainAppLocator& mLocator;
    DataSourceBridge& mBridge;
    ApplicationLauncher& mLauncher;
    const Clock& mClock;
    Callbacks mCallbacks;
    ButtonWatcherTimings mTimings;
    std::int32_t mConnectErr = 0;
    std::uint32_t mButtonStatus = 0;
    std::uint64_t mTicks = 0;
    std::unique_ptr<QTimer> mConnectStatusTimer;
};

} // namespace perch::agent
