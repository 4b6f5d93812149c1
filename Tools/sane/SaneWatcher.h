#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

// The state of one SANE device, kept current by a thread of its own and read by the data
// source's function without waiting.
namespace perch::sane {

// The connection status from the first call until the device has first been looked at: neither
// usable (0) nor unusable (-1), so that a device found a moment after the agent's start is not
// taken for one plugged in then.
inline constexpr std::int32_t kLooking = 1;

// The name of the watcher's thread.
inline constexpr const char* kThreadName = "perch-sane";

struct Reading {
    std::int32_t connection = -1;
    std::uint32_t button = 0;
    bool operator==(const Reading&) const = default;
};

struct Timings {
    std::chrono::milliseconds poll{500};   // between two readings of the buttons
    std::chrono::milliseconds idle{1000};  // no call for this long: the device is released
    std::chrono::milliseconds stale{3000}; // a reading not renewed for this long reads as -1
    std::chrono::milliseconds retry{3000}; // between two attempts to find and open the device
};

class SaneWatcher {
public:
    // The watcher of this process: made on first use and never destroyed, since its thread may
    // be held in a backend when the process ends.
    static SaneWatcher& instance();

    // For the data source's function: notes the call, starts the thread at the first call and
    // wakes it after a pause, and answers the last reading, or -1 when it is stale. Takes no
    // lock unless the thread sleeps; never calls into SANE; never throws.
    Reading call() noexcept;

    // Asks the thread to close the device and end, and waits for that at most patience.
    void shutdown(std::chrono::milliseconds patience) noexcept;

private:
    using Clock = std::chrono::steady_clock;
    static std::int64_t now() noexcept;

    explicit SaneWatcher(const Timings& timings) : mTimings(timings) {}
    void publish(Reading reading, std::int64_t freshUntil) noexcept;
    void run() noexcept;
    void watch();
    // Sleeps for duration, or until told to stop; false when told to stop.
    bool pause(std::chrono::nanoseconds duration);
    // Sleeps until the next call, or until told to stop; false when told to stop.
    bool waitForCall();
    bool idle() const;
    // Logs message when it differs from the last one logged.
    void note(const std::string& message);

    const Timings mTimings;

    // Written by the thread, read by the function.
    std::atomic<std::uint64_t> mReading{0};
    std::atomic<std::int64_t> mFreshUntil{0};
    // Written by the function, read by the thread.
    std::atomic<std::int64_t> mLastCall{0};
    std::atomic<bool> mStarted{false};
    std::atomic<bool> mSleeping{false};

    std::mutex mMutex;
    std::condition_variable mWake;
    bool mCalled = false;   // under mMutex: a call came while the thread slept
    bool mStopping = false; // under mMutex
    bool mEnded = false;    // under mMutex

    std::string mLastMessage; // the thread's own
};

} // namespace perch::sane
