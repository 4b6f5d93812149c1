#pragma once

#include <chrono>

namespace perch::sane {

// The times the SANE watcher keeps. The defaults are those the data source ships with; the tests
// give their watchers shorter ones.
struct Timings {
    // Between two looks at the device: reading its buttons, or trying to find and open it, and
    // looking at the configuration file.
    std::chrono::milliseconds poll{500};
    // No call for this long: the device is closed and the SANE session ended.
    std::chrono::milliseconds idle{1000};
    // A reading not renewed for this long reads as -1 (a backend that hangs).
    std::chrono::milliseconds stale{3000};
    // Between two attempts to find and open the device.
    std::chrono::milliseconds retry{3000};
    // At the process's end, how long the thread is given to close the device.
    std::chrono::milliseconds shutdownGrace{500};
};

} // namespace perch::sane
