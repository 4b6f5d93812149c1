// The SANE watcher in this process on short timings, over the real libsane and the test backend:
// which device it watches, what it reads, how it fails, when it lets the device go. Each test has
// a watcher of its own, whose end ends its SANE session.
#include "SaneWatcher.h"
#include "SaneFixture.h"

#include "TestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <sstream>

#include <unistd.h>

namespace perch::test {
namespace {

using namespace std::chrono_literals;

// A look every 10 ms and another attempt 30 ms after a failed one; neither idle nor stale within
// a test unless the test sets a short time.
constexpr sane::Timings kQuick{
    .poll = 10ms, .idle = 60s, .stale = 60s, .retry = 30ms, .shutdownGrace = 60s};
// The idle, stale or grace time of the tests of those.
constexpr std::chrono::milliseconds kShort = 200ms;
// Looks that a test waits for to see that a reading holds: the first may have begun before the
// change, the others began after it.
constexpr int kLooksToHold = 3;

// What this process writes to standard error while the object lives.
class StandardErrorCapture {
public:
    StandardErrorCapture() {
        if (mFile.open()) {
            std::fflush(stderr);
            mSaved = dup(STDERR_FILENO);
            dup2(mFile.handle(), STDERR_FILENO);
        }
    }
    ~StandardErrorCapture() { restore(); }
    StandardErrorCapture(const StandardErrorCapture&) = delete;
    StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;

    // What was written so far.
    QString text() {
        QFile file(mFile.fileName());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private:
    void restore() {
        if (mSaved < 0)
            return;
        std::fflush(stderr);
        dup2(mSaved, STDERR_FILENO);
        close(mSaved);
        mSaved = -1;
    }

    QTemporaryFile mFile;
    int mSaved = -1;
};

class SaneWatcherTest : public SaneTest {
protected:
    // Ends any hang the test left in the backend, so that the watcher's thread can end.
    void TearDown() override {
        backend().setDevices({});
        mWatcher.reset();
    }

    // Calls the watcher, as the data source's function does; the first call makes it, on timings.
    Reading read() {
        if (!mWatcher)
            mWatcher.emplace(timings);
        const sane::Reading reading = mWatcher->call();
        return {reading.connection, reading.button};
    }

    ::testing::AssertionResult readsEventually(Reading expected) {
        return perch::test::readsEventually([this] { return read(); }, expected);
    }

    // Calls the watcher until it has looked at the device kLooksToHold more times; whether every
    // call answered expected.
    ::testing::AssertionResult keepsReading(Reading expected) {
        Reading last = read();
        const std::uint64_t until = mWatcher->looks() + kLooksToHold;
        const bool looked = waitFor(
            [&] {
                last = read();
                return !(last == expected) || mWatcher->looks() >= until;
            },
            kSanePatienceMs);
        std::ostringstream out;
        PrintTo(last, &out);
        if (!(last == expected))
            return ::testing::AssertionFailure() << "reads " << out.str();
        if (!looked)
            return ::testing::AssertionFailure() << "the watcher stopped looking";
        return ::testing::AssertionSuccess();
    }

    // Calls the watcher until predicate holds.
    bool callsUntil(const std::function<bool()>& predicate) {
        return waitFor(
            [&] {
                read();
                return predicate();
            },
            kSanePatienceMs);
    }

    sane::Timings timings = kQuick;
    std::optional<sane::SaneWatcher> mWatcher;
};

TEST_F(SaneWatcherTest, LooksAtFirstThenReadsTheDeviceAndItsPresses) {
    // The device's opening is held, so that the first reading cannot come after it: the watcher
    // is still looking, however fast its thread.
    backend().setDevices("device a\noption scan bool\nhang-open\n");
    EXPECT_EQ(read(), kLooking);
    backend().setDevices("device a\noption scan bool\n");
    EXPECT_TRUE(readsEventually(kUsable));
    backend().setDevices("device a\noption scan bool\npress scan\n");
    EXPECT_TRUE(readsEventually({0, 1}));
    backend().setDevices("device a\noption scan bool\n");
    EXPECT_TRUE(readsEventually(kUsable));
    EXPECT_EQ(backend().log(), (QStringList{"init", "open a"}));
}

TEST_F(SaneWatcherTest, EndOfTheWatcherClosesTheDeviceAndEndsTheSession) {
    backend().setDevices("device a\noption scan bool\n");
    ASSERT_TRUE(readsEventually(kUsable));
    mWatcher.reset();
    EXPECT_EQ(backend().log(), (QStringList{"init", "open a", "close a", "exit"}));
}

struct PressCase {
    const char* name;
    QByteArray options; // of device a, which has a button "scan" besides
    QByteArray press;
    std::uint32_t button;
};

void PrintTo(const PressCase& pressCase, std::ostream* os) { *os << pressCase.name; }

class SaneWatcherPressTest : public SaneWatcherTest,
                             public ::testing::WithParamInterface<PressCase> {};

TEST_P(SaneWatcherPressTest, ReadsTheButtonStatusOfThePress) {
    const QByteArray device = "device a\noption scan bool\n" + GetParam().options;
    backend().setDevices(device);
    ASSERT_TRUE(callsUntil([] { return backend().log().contains("open a"); }));
    ASSERT_TRUE(readsEventually(kUsable));
    backend().setDevices(device + GetParam().press);
    if (GetParam().button != 0)
        EXPECT_TRUE(readsEventually({0, GetParam().button}));
    else
        EXPECT_TRUE(keepsReading(kUsable));
}

INSTANTIATE_TEST_SUITE_P(
    Presses, SaneWatcherPressTest,
    ::testing::Values(PressCase{"email", "option email bool\n", "press email\n", 3},
                      PressCase{"numbered int", "option button-2 int\n", "press button-2 7\n", 102},
                      PressCase{"negative int", "option file int\n", "press file -1\n", 4},
                      PressCase{"two at once: the first option wins", "option copy bool\n",
                                "press copy\npress scan\n", 1},
                      PressCase{"a sensor that is no button", "option page-loaded bool\n",
                                "press page-loaded\n", 0},
                      PressCase{"a setting named like a button", "option email bool soft\n",
                                "press email\n", 0},
                      PressCase{"a string", "option copy string\n", "press copy\n", 0},
                      PressCase{"a fixed-point value", "option copy fixed\n", "press copy\n", 0},
                      PressCase{"two values", "option copy int-pair\n", "press copy\n", 0}));

// A device whose only button-like option cannot be read as a button is not chosen on its own;
// named, it is watched, and reads usable without presses.
class SaneWatcherWrongOptionTest : public SaneWatcherTest,
                                   public ::testing::WithParamInterface<const char*> {};

TEST_P(SaneWatcherWrongOptionTest, DeviceIsNotChosenAndShowsNoPressWhenNamed) {
    const QByteArray device = "device a\noption scan " + QByteArray(GetParam()) + "\npress scan\n";
    backend().setDevices(device);
    // Opened to look, and closed again.
    EXPECT_TRUE(callsUntil([] { return backend().log().contains("close a"); }));
    EXPECT_TRUE(readsEventually(kUnusable));
    writeConfiguration("[Scanner]\nDevice=perchtest:a\n");
    EXPECT_TRUE(readsEventually(kUsable));
    EXPECT_TRUE(keepsReading(kUsable));
}

INSTANTIATE_TEST_SUITE_P(Types, SaneWatcherWrongOptionTest,
                         ::testing::Values("string", "fixed", "int-pair", "bool soft"));

TEST_F(SaneWatcherTest, NoDevicesReadUnusable) {
    EXPECT_TRUE(readsEventually(kUnusable));
    EXPECT_TRUE(callsUntil([] { return backend().log().contains("init"); }));
    EXPECT_TRUE(keepsReading(kUnusable));
}

TEST_F(SaneWatcherTest, FirstDeviceWithButtonsIsWatched) {
    backend().setDevices("device a\noption page-loaded bool\n"
                         "device b\noption scan bool\npress scan\n");
    EXPECT_TRUE(readsEventually({0, 1}));
    EXPECT_EQ(backend().log(), (QStringList{"init", "open a", "close a", "open b"}));
}

TEST_F(SaneWatcherTest, DeviceThatVanishesReadsUnusableUntilItIsBack) {
    backend().setDevices("device a\noption scan bool\n");
    ASSERT_TRUE(readsEventually(kUsable));
    backend().setDevices({});
    EXPECT_TRUE(readsEventually(kUnusable));
    EXPECT_TRUE(backend().log().contains("close a"));
    backend().setDevices("device a\noption scan bool\n");
    EXPECT_TRUE(readsEventually(kUsable));
}

TEST_F(SaneWatcherTest, BusyDeviceReadsUnusableUntilItIsFree) {
    backend().setDevices("device a\noption scan bool\nbusy\n");
    EXPECT_TRUE(readsEventually(kUnusable));
    backend().setDevices("device a\noption scan bool\n");
    EXPECT_TRUE(readsEventually(kUsable));
}

TEST_F(SaneWatcherTest, BackendErrorReadsUnusableUntilItAnswersAgain) {
    backend().setDevices("device a\noption scan bool\n");
    ASSERT_TRUE(readsEventually(kUsable));
    backend().setDevices("device a\noption scan bool\nread-error\n");
    EXPECT_TRUE(readsEventually(kUnusable));
    backend().setDevices("device a\noption scan bool\n");
    EXPECT_TRUE(readsEventually(kUsable));
}

// The log says why a device is not watched, also where the backend fails before any button is
// read: here it cannot tell how many options the device has.
TEST_F(SaneWatcherTest, OptionCountThatCannotBeReadIsLogged) {
    StandardErrorCapture captured;
    backend().setDevices("device a\noption scan bool\nread-error\n");
    writeConfiguration("[Scanner]\nDevice=perchtest:a\n");
    EXPECT_TRUE(readsEventually(kUnusable));
    EXPECT_TRUE(callsUntil([&] { return captured.text().contains("does not answer"); }));
    const QString log = captured.text();
    EXPECT_TRUE(log.contains(QRegularExpression(
        QStringLiteral("^perch\\.sane: watching perchtest:a .*; its option count cannot be read: "),
        QRegularExpression::MultilineOption)))
        << log.toStdString();
}

// While the backend hangs, every call still answers at once: the last reading stands until it is
// stale, then reads unusable. The bound on the calls' time only catches a call that waits for the
// backend.
TEST_F(SaneWatcherTest, HangInOpenGoesStaleWithoutHoldingUpACall) {
    timings.idle = kShort;
    timings.stale = kShort;
    backend().setDevices("device a\noption scan bool\n");
    ASSERT_TRUE(readsEventually(kUsable));
    // Released for want of calls; the next call finds the backend hanging in opening.
    ASSERT_TRUE(waitFor([] { return backend().logEndsWith({"exit"}); }, kSanePatienceMs));
    backend().clearLog();
    backend().setDevices("device a\noption scan bool\nhang-open\n");
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(read(), kUsable);
    EXPECT_TRUE(readsEventually(kUnusable));
    EXPECT_GE(timer.elapsed(), kShort.count());
    for (int i = 0; i < 100; ++i)
        read();
    EXPECT_LT(timer.elapsed(), kSanePatienceMs);
    EXPECT_EQ(backend().log(), QStringList{"init"});
    backend().setDevices("device a\noption scan bool\n");
    EXPECT_TRUE(readsEventually(kUsable));
}

TEST_F(SaneWatcherTest, HangInReadGoesStaleAndRecovers) {
    timings.stale = kShort;
    backend().setDevices("device a\noption scan bool\npress scan\n");
    ASSERT_TRUE(readsEventually({0, 1}));
    backend().setDevices("device a\noption scan bool\npress scan\nhang-read\n");
    EXPECT_TRUE(readsEventually(kUnusable));
    backend().setDevices("device a\noption scan bool\n");
    EXPECT_TRUE(readsEventually(kUsable));
}

// Told to end while a backend holds its thread, the watcher waits the grace and says so; the
// thread ends when the backend lets go.
TEST_F(SaneWatcherTest, ShutdownGivesUpOnAThreadHeldInABackend) {
    timings.shutdownGrace = kShort;
    backend().setDevices("device a\noption scan bool\nhang-open\n");
    ASSERT_TRUE(callsUntil([] { return backend().log().contains("init"); }));
    ASSERT_FALSE(backend().log().contains("open a"));
    StandardErrorCapture captured;
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(mWatcher->shutdown());
    EXPECT_GE(timer.elapsed(), kShort.count());
    EXPECT_TRUE(captured.text().contains(
        QStringLiteral("perch.sane: the watching thread does not end in time")))
        << captured.text().toStdString();

    backend().setDevices("device a\noption scan bool\n");
    EXPECT_TRUE(waitFor(
        [] {
            return backend().logEndsWith({"close a", "exit"});
        },
        kSanePatienceMs));
    EXPECT_TRUE(mWatcher->shutdown());
}

TEST_F(SaneWatcherTest, ShutdownOfAnIdleWatcherEndsItAtOnce) {
    backend().setDevices("device a\noption scan bool\n");
    ASSERT_TRUE(readsEventually(kUsable));
    EXPECT_TRUE(mWatcher->shutdown());
    EXPECT_TRUE(backend().logEndsWith({"close a", "exit"}));
}

TEST_F(SaneWatcherTest, ReleasesTheDeviceWithoutCallsAndReopensWhenCallsResume) {
    timings.idle = kShort;
    backend().setDevices("device a\noption scan bool\npress scan\n");
    ASSERT_TRUE(readsEventually({0, 1}));
    QElapsedTimer sinceLastCall;
    sinceLastCall.start();
    read();
    ASSERT_TRUE(waitFor(
        [] {
            return backend().logEndsWith({"close a", "exit"});
        },
        kSanePatienceMs));
    EXPECT_GE(sinceLastCall.elapsed(), kShort.count());

    // Released, the last reading stands, and it stands on when calls resume until the device
    // answers again: no flicker to unusable.
    backend().clearLog();
    EXPECT_EQ(read(), Reading({0, 1}));
    EXPECT_TRUE(keepsReading({0, 1}));
    EXPECT_EQ(backend().log(), (QStringList{"init", "open a"}));
    backend().setDevices("device a\noption scan bool\n");
    EXPECT_TRUE(readsEventually(kUsable));
}

TEST_F(SaneWatcherTest, DeviceBusyWhenCallsResumeReadsUnusable) {
    timings.idle = kShort;
    backend().setDevices("device a\noption scan bool\n");
    ASSERT_TRUE(readsEventually(kUsable));
    ASSERT_TRUE(waitFor([] { return backend().logEndsWith({"exit"}); }, kSanePatienceMs));
    backend().setDevices("device a\noption scan bool\nbusy\n");
    EXPECT_TRUE(readsEventually(kUnusable));
}

struct ConfigurationCase {
    const char* name;
    std::optional<QByteArray> configuration;
    Reading expected;
    QStringList opened; // the backend's log lines of the devices opened
};

void PrintTo(const ConfigurationCase& configurationCase, std::ostream* os) {
    *os << configurationCase.name;
}

class SaneWatcherConfigurationTest : public SaneWatcherTest,
                                     public ::testing::WithParamInterface<ConfigurationCase> {};

// Device a has a button, unpressed; device b has one, pressed.
TEST_P(SaneWatcherConfigurationTest, ChoosesTheDeviceOrReadsUnusable) {
    if (GetParam().configuration)
        writeConfiguration(*GetParam().configuration);
    backend().setDevices("device a\noption scan bool\ndevice b\noption email bool\npress email\n");
    EXPECT_TRUE(readsEventually(GetParam().expected));
    EXPECT_TRUE(keepsReading(GetParam().expected));
    EXPECT_EQ(backend().log().filter(QStringLiteral("open ")), GetParam().opened);
}

INSTANTIATE_TEST_SUITE_P(
    Files, SaneWatcherConfigurationTest,
    ::testing::Values(
        ConfigurationCase{"missing", std::nullopt, kUsable, {"open a"}},
        ConfigurationCase{"empty", QByteArray(), kUsable, {"open a"}},
        ConfigurationCase{"names b", "[Scanner]\nDevice=perchtest:b\n", {0, 3}, {"open b"}},
        ConfigurationCase{
            "names a device that does not exist", "[Scanner]\nDevice=perchtest:z\n", kUnusable, {}},
        ConfigurationCase{
            "names a backend that does not exist", "[Scanner]\nDevice=nothing:a\n", kUnusable, {}},
        ConfigurationCase{
            "huge", "[Scanner]\nDevice=perchtest:b\n" + QByteArray(100000, '#'), kUnusable, {}},
        ConfigurationCase{"not a key file", "Device=perchtest:b\n", kUnusable, {}}));

// A configuration file changed while its device is watched is followed: one replaced by a new
// file renamed over it, and one rewritten in place.
TEST_F(SaneWatcherTest, FollowsTheConfigurationWhileWatching) {
    backend().setDevices("device a\noption scan bool\ndevice b\noption email bool\npress email\n");
    writeConfiguration("[Scanner]\nDevice=perchtest:a\n");
    ASSERT_TRUE(readsEventually(kUsable));

    const QByteArray namesB = "[Scanner]\nDevice=perchtest:b\n";
    const QString replacement = configurationPath + QStringLiteral(".new");
    QFile file(replacement);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(namesB), namesB.size());
    file.close();
    ASSERT_EQ(std::rename(QFile::encodeName(replacement).constData(),
                          QFile::encodeName(configurationPath).constData()),
              0);
    EXPECT_TRUE(readsEventually({0, 3}));

    // Overwritten with text of the same length in one write, without truncating first: a watcher
    // looking every few milliseconds would otherwise catch the file empty.
    const QByteArray namesA = "[Scanner]\nDevice=perchtest:a\n";
    QFile inPlace(configurationPath);
    ASSERT_TRUE(inPlace.open(QIODevice::ReadWrite | QIODevice::Unbuffered));
    ASSERT_EQ(inPlace.write(namesA), namesA.size());
    inPlace.close();
    EXPECT_TRUE(readsEventually(kUsable));
    EXPECT_EQ(backend().log().filter(QRegularExpression(QStringLiteral("^(open|close) "))),
              (QStringList{"open a", "close a", "open b", "close b", "open a"}));
}

TEST_F(SaneWatcherTest, SanesOwnTestDeviceIsFoundAndUsable) {
    backend().setBackends({QStringLiteral("perchtest"), QStringLiteral("test")});
    writeConfiguration("[Scanner]\nDevice=test:0\n");
    EXPECT_TRUE(readsEventually(kUsable));
    EXPECT_TRUE(keepsReading(kUsable));
    EXPECT_FALSE(backend().log().contains("open a"));
}

} // namespace
} // namespace perch::test
