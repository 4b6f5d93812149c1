#pragma once

#include <cstdint>

namespace perch {

// The values that several of the agent's parts read and write: what the scanner and its button
// last reported, whether the main application runs and what it asked for, and what its settings
// say. The controller makes one and hands it to each part; each part keeps the rest of its state
// itself.
struct AgentState {
    // The connection status the data source last reported (-1: the device cannot be used).
    std::int32_t mConnectErr = 0;
    // The button status the data source or the main application last reported.
    std::uint32_t mButtonStatus = 0;
    // Whether the main application runs (it has sent its status query and not ended since).
    bool mOpenAppStatus = false;
    // The job the main application is to run once it has started; 0 for none.
    std::int32_t mScanModeNum = 0;
    // From the settings: the main application's state, whether it shows a modal window, whether
    // the agent stays in the login items, whether plugging the scanner in starts the main
    // application.
    std::uint32_t mAppState = 0;
    bool mModalFlag = false;
    bool mShowIcnLogInPC = false;
    bool mStartingAppPlugInScn = false;
    // The main application's switch of the button watching.
    bool mIsValidWatchingDeviceBtn = false;

    // Whether the button is watched: always while the main application does not run, else as
    // its switch says.
    bool isValidWatchingDeviceBtn() const {
        return mOpenAppStatus ? mIsValidWatchingDeviceBtn : true;
    }
};

} // namespace perch
