#pragma once

#include <cstdint>

namespace perch {

// The values that several of the agent's parts read and write: whether the main application runs
// and whether it watches the button, and what its settings say. The controller makes one and
// hands it to each part; each part keeps the rest of its state itself (the device's reading is the
// button watcher's, the job to run once the main application has started is the link's).
struct AgentState {
    // Whether the main application runs (it has sent its status query and not ended since).
    bool mOpenAppStatus = false;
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
