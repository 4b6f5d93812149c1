/*
 * Runs a background thread that polls the scanner and leaves its latest reading in two atomics, so
 * that callers get an answer without touching the device. call notes the time, starts the thread
 * and returns the published reading, or -1 when its deadline has passed. watch loops in the
 * thread: when calls stop it releases the device and sleeps in waitForCall, otherwise it follows
 * the configuration, attaches, reads, publishes and pauses. shutdown and the destructor set
 * mStopping under mMutex, which ends either sleep, and run reports the end through mEnded.
 */
#include "SaneWatcher.h"

#include "SaneConfig.h"
#include "SaneLog.h"
#include "SaneSession.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>

#include <pthread.h>

namespace perch::sane {
namespace {

// A reading that does not go stale: one that says the device cannot be used, or the last one
// read before the device was released on purpose.
constexpr std::int64_t kForever = std::numeric_limits<std::int64_t>::max();

// One word holds both halves, so a reader cannot mix the connection of one reading with the button
// of another. {0, 101} packs to 0x65 and {-1, 0} to 0xFFFFFFFF00000000.
std::uint64_t pack(Reading reading) {
    return (std::uint64_t{static_cast<std::uint32_t>(reading.connection)} << 32) | reading.button;
}

Reading unpack(std::uint64_t packed) {
    return {static_cast<std::int32_t>(static_cast<std::uint32_t>(packed >> 32)),
            static_cast<std::uint32_t>(packed)};
}

std::int64_t nanoseconds(std::chrono::nanoseconds duration) { return duration.count(); }

} // namespace

SaneWatcher& SaneWatcher::instance() {
    static SaneWatcher* const watcher = new SaneWatcher(Timings{});
    return *watcher;
}

SaneWatcher::~SaneWatcher() {
    {
        const std::lock_guard lock(mMutex);
        mStopping = true;
    }
    mWake.notify_all();
    if (mThread.joinable())
        mThread.join();
}

std::int64_t SaneWatcher::now() noexcept {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

void SaneWatcher::publish(Reading reading, std::int64_t freshUntil) noexcept {
    // The reading is stored before its deadline and call loads them the other way round, so a new
    // deadline seen there does not vouch for an older reading.
    mReading.store(pack(reading), std::memory_order_release);
    mFreshUntil.store(freshUntil, std::memory_order_release);
}

Reading SaneWatcher::call() noexcept {
    const std::int64_t time = now();
    // This store comes before the look at mSleeping, while waitForCall raises mSleeping before it
    // looks at mLastCall. As both are sequentially consistent, at least one side sees the other; a
    // weaker order could leave the thread asleep after a call.
    mLastCall.store(time);
    // The exchange lets one of several simultaneous first callers start the thread; the plain load
    // before it spares later calls the write.
    if (!mStarted.load(std::memory_order_relaxed) && !mStarted.exchange(true)) {
        // Published before the thread exists, so it cannot overwrite the thread's first result.
        publish({kLooking, 0}, time + nanoseconds(mTimings.stale));
        try {
            mThread = std::thread([this] { run(); });
            mStartFailed.store(false);
        } catch (const std::exception& error) {
            // No thread to be had: the next call tries again. Said once, not at every call.
            publish({-1, 0}, kForever);
            if (!mStartFailed.exchange(true))
                logLine("no thread to watch the device", error.what());
            mStarted.store(false);
        }
    } else if (mSleeping.load()) {
        {
            const std::lock_guard lock(mMutex);
            mCalled = true;
        }
        mWake.notify_all();
    }
    if (time > mFreshUntil.load(std::memory_order_acquire))
        return {-1, 0};
    return unpack(mReading.load(std::memory_order_acquire));
}

bool SaneWatcher::shutdown() noexcept {
    if (!mStarted.load())
        return true;
    std::unique_lock lock(mMutex);
    mStopping = true;
    mWake.notify_all();
    if (mWake.wait_for(lock, mTimings.shutdownGrace, [this] { return mEnded; }))
        return true;
    logLine("the watching thread does not end in time: a backend holds it, and the device is "
            "closed with the process");
    return false;
}

void SaneWatcher::run() noexcept {
    // Named so that top -H and /proc show where the agent's time goes.
    if (const int error = pthread_setname_np(pthread_self(), kThreadName); error != 0)
        logLine("the watching thread has no name", std::strerror(error));
    try {
        watch();
    } catch (const std::exception& error) {
        publish({-1, 0}, kForever);
        logLine("watching ended on an unexpected error", error.what());
    } catch (...) {
        publish({-1, 0}, kForever);
        logLine("watching ended on an unexpected error");
    }
    // watch has returned or thrown by now, so its session is destroyed, with the device closed and
    // SANE ended, before mEnded is set.
    const std::lock_guard lock(mMutex);
    mEnded = true;
    mWake.notify_all();
}

bool SaneWatcher::idle() const { return now() - mLastCall.load() >= nanoseconds(mTimings.idle); }

bool SaneWatcher::pause(std::chrono::nanoseconds duration) {
    std::unique_lock lock(mMutex);
    return !mWake.wait_for(lock, duration, [this] { return mStopping; });
}

bool SaneWatcher::waitForCall() {
    std::unique_lock lock(mMutex);
    mCalled = false;
    mSleeping.store(true);
    // A call that came before the flag was up is seen here; one after it sets mCalled.
    if (idle())
        mWake.wait(lock, [this] { return mCalled || mStopping; });
    mSleeping.store(false);
    return !mStopping;
}

void SaneWatcher::note(const std::string& message) {
    // An attempt that keeps failing with the same message is repeated after each retry time but
    // logged once.
    if (message == mLastMessage)
        return;
    mLastMessage = message;
    logLine(message);
}

void SaneWatcher::watch() {
    SaneSession session;
    Reading last{kLooking, 0};
    std::int64_t nextAttempt = 0;
    // What the device was chosen from, to see the configuration file change while watching.
    ConfigurationStamp stamp;
    DeviceChoice chosen;
    for (;;) {
        if (idle()) {
            const bool wasOpen = session.isOpen();
            session.release();
            if (wasOpen)
                note("device released: the agent stopped asking");
            publish(last, kForever);
            if (!waitForCall())
                return;
            // Calls resumed: the last reading stands until the device answers again.
            publish(last, now() + nanoseconds(mTimings.stale));
            continue;
        }
        std::string message;
        // A configuration file that now names another device is followed at once.
        bool choiceChanged = false;
        if (const ConfigurationStamp current = configurationStamp(); current != stamp) {
            stamp = current;
            // The reason is part of the comparison, so going from a missing file to one that names
            // no device also counts as a change and attaches anew.
            choiceChanged = chooseDevice() != chosen;
        }
        const bool attaching = choiceChanged || (!session.isOpen() && now() >= nextAttempt);
        if (attaching) {
            // The stamp is taken before the file is read: a change in between gives another stamp
            // in the next round and is noticed, which the other order would miss.
            stamp = configurationStamp();
            chosen = chooseDevice();
            const bool opened = session.attach(chosen, message);
            note(message);
            nextAttempt = now() + nanoseconds(mTimings.retry);
            if (!opened) {
                last = {-1, 0};
                publish(last, kForever);
            }
        }
        const bool reading = session.isOpen();
        if (reading) {
            if (const auto button = session.readButtons(message)) {
                last = {0, *button};
                publish(last, now() + nanoseconds(mTimings.stale));
            } else {
                note(message);
                last = {-1, 0};
                publish(last, kForever);
                nextAttempt = now() + nanoseconds(mTimings.retry);
            }
        }
        // Counted after publishing, so one who sees the new count through looks also sees that
        // round's reading or a later one.
        if (attaching || reading)
            mLooks.fetch_add(1, std::memory_order_release);
        // Sleeps until the next poll or until the idle time is up, whichever is sooner. With the
        // default times and a last call 700 ms ago the pause is 300 ms; with one 200 ms ago it is
        // the full 500 ms.
        const std::int64_t untilIdle = mLastCall.load() + nanoseconds(mTimings.idle) - now();
        const std::int64_t wait =
            std::clamp<std::int64_t>(untilIdle, 0, nanoseconds(mTimings.poll));
        if (!pause(std::chrono::nanoseconds(wait)))
            return;
    }
}

} // namespace perch::sane
