#pragma once

#include "SaneTimings.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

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

class SaneWatcher {
public:
    // The watcher of this process, on the shipped timings: made on first use and never destroyed,
    // since its thread may be held in a backend when the process ends.
    static SaneWatcher& instance();

    explicit SaneWatcher(const Timings& timings) : mTimings(timings) {}
    // Stops the thread and waits for its end, however long a backend holds it.
    ~SaneWatcher();
    SaneWatcher(const SaneWatcher&) = delete;
    SaneWatcher& operator=(const SaneWatcher&) = delete;

    // For the data source's function: notes the call, starts the thread at the first call and
    // wakes it after a pause, and answers the last reading, or -1 when it is stale. Takes no
    // lock unless the thread sleeps; never calls into SANE; never throws.
    Reading call() noexcept;

    // Asks the thread to close the device and end, and waits for that at most the shutdown grace.
    // False (and logged) when a backend still holds the thread then.
    bool shutdown() noexcept;

    // How many times the thread has looked at the device (read its buttons, or tried to find and
    // open it) since the first call. The count stands while the device is released for want of
    // calls and while a backend holds the thread: one who waits for a few more looks knows that
    // the watcher has seen what changed before them.
    std::uint64_t looks() const noexcept { return mLooks.load(std::memory_order_acquire); }

private:
    using Clock = std::chrono::steady_clock;
    static std::int64_t now() noexcept;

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
    std::atomic<std::uint64_t> mLooks{0};
    // Written by the function, read by the thread.
    std::atomic<std::int64_t> mLastCall{0};
    std::atomic<bool> mStarted{false};
    std::atomic<bool> mSleeping{false};
    std::atomic<bool> mStartFailed{
        false}; // the last attempt to start the thread failed, and said so

    std::thread mThread; // started by the first call

    std::mutex mMutex;
    std::condition_variable mWake;
    bool mCalled = false;   // under mMutex: a call came while the thread slept
    bool mStopping = false; // under mMutex
    bool mEnded = false;    // under mMutex

    std::string mLastMessage; // the thread's own
};

} // namespace perch::sane
