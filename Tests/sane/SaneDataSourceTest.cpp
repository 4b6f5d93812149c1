// The SANE data source loaded with dlopen from its built bundle, as the agent loads it, over the
// real libsane and the test backend: which device it watches, what it reads, how it fails.
#include "SaneTestBackend.h"

#include "Bundle.h"
#include "CallDataSource.h"
#include "TestSupport.h"
#include "ToolsSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <sstream>

namespace perch::test {
namespace {

constexpr Reading kUnusable{-1, 0};
constexpr Reading kLooking{1, 0};
constexpr Reading kUsable{0, 0};
// Opening, noticing a change and giving up on a stale reading all take a few seconds at most.
constexpr int kPatienceMs = 10000;

// Time since the last call of the data source; invalid before the first.
QElapsedTimer& sinceLastCall() {
    static QElapsedTimer timer;
    return timer;
}

Reading readSane() {
    sinceLastCall().start();
    std::uint32_t button = 0;
    std::uint32_t location = 0;
    const std::int32_t connection = callDataSourceFromC(saneFunction(), &button, &location);
    return {connection, button};
}

// One backend set-up for the whole program, made before the data source's thread first reads
// the environment, and gone only after the data source has let go of it.
SaneTestBackend& backend() {
    static SaneTestBackend instance;
    return instance;
}

bool logEndsWith(const QStringList& lines) {
    const QStringList log = backend().log();
    return log.size() >= lines.size() && log.mid(log.size() - lines.size()) == lines;
}

class SaneDataSourceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { unsetenv("PERCH_SANE_DEVICE"); }

    // Every test starts a SANE session of its own: the data source is left without calls until
    // it has released the device and ended its session (when the test backend was loaded, it
    // logs its end; else a session of SANE's test backend alone ends a second after the last
    // call).
    void SetUp() override {
        backend();
        ASSERT_NE(saneFunction(), nullptr);
        backend().setDevices({}); // ends a hang that a failed test may have left
        if (!backend().log().isEmpty()) {
            ASSERT_TRUE(waitFor([] { return logEndsWith({"exit"}); }, kPatienceMs));
        } else if (sinceLastCall().isValid()) {
            waitFor([] { return sinceLastCall().elapsed() > 2500; }, kPatienceMs);
        }
        backend().setBackends({QStringLiteral("perchtest")});
        backend().clearLog();
        QFile::remove(configurationPath);
    }

    // Calls the data source every 100 ms, as the agent would, until it reads expected.
    static ::testing::AssertionResult readsEventually(Reading expected) {
        Reading last = readSane();
        QElapsedTimer timer;
        timer.start();
        while (!(last == expected) && timer.elapsed() < kPatienceMs) {
            QTest::qWait(100);
            last = readSane();
        }
        if (last == expected)
            return ::testing::AssertionSuccess();
        std::ostringstream out;
        PrintTo(last, &out);
        return ::testing::AssertionFailure() << "still reads " << out.str();
    }

    // Calls the data source every 100 ms until predicate holds; answers its last value.
    static bool callsUntil(const std::function<bool()>& predicate) {
        return waitFor(
            [&predicate] {
                readSane();
                QTest::qWait(100);
                return predicate();
            },
            kPatienceMs);
    }

    // Calls the data source for ms, every 100 ms; answers whether every reading was expected.
    static bool keepsReading(Reading expected, int ms) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms) {
            if (!(readSane() == expected))
                return false;
            QTest::qWait(100);
        }
        return true;
    }

    void writeConfiguration(const QByteArray& text) {
        QDir().mkpath(QFileInfo(configurationPath).path());
        QFile file(configurationPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(text), text.size());
    }

    const QString configurationPath =
        qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/perch/sane.conf");
};

// The process's first call, before the data source has looked at any device.
using SaneDataSourceFirstCallTest = SaneDataSourceTest;

TEST_F(SaneDataSourceFirstCallTest, LooksAtFirstThenReadsTheDeviceAndItsPresses) {
    if (!backend().log().isEmpty() || sinceLastCall().isValid())
        GTEST_SKIP() << "the data source was called before, in this process";
    backend().setDevices("device a\noption scan bool\n");
    EXPECT_EQ(readSane(), kLooking);
    EXPECT_TRUE(readsEventually(kUsable));
    backend().setDevices("device a\noption scan bool\npress scan\n");
    EXPECT_TRUE(readsEventually({0, 1}));
    backend().setDevices("device a\noption scan bool\n");
    EXPECT_TRUE(readsEventually(kUsable));
    EXPECT_EQ(backend().log(), (QStringList{"init", "open a"}));
}

TEST_F(SaneDataSourceTest, BundleNamesItsExecutableWhichExportsOnlyTheFunction) {
    const auto bundle = Bundle::withPath(PERCH_SANE_DS);
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->bundleIdentifier(), "org.perch.PerchSANE");
    const std::string executable = std::string(PERCH_SANE_DS) + "/Contents/MacOS/PerchSANE";
    EXPECT_EQ(bundle->executablePath(), executable);
    const ProcessRun nm =
        runToEnd(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"),
                                        QStringLiteral("-P"), QString::fromStdString(executable)});
    ASSERT_EQ(nm.exitCode, 0) << nm.err.toStdString();
    QStringList names;
    for (const QString& line : nm.out.split(u'\n', Qt::SkipEmptyParts))
        names << line.section(u' ', 0, 0);
    EXPECT_EQ(names, QStringList{QStringLiteral("GetZBButtonStatus")});
}

TEST_F(SaneDataSourceTest, MissingReferencesAreNotWrittenThrough) {
    backend().setDevices("device a\noption scan bool\npress scan\n");
    ASSERT_TRUE(readsEventually({0, 1}));
    EXPECT_EQ(saneFunction()(nullptr, nullptr), 0);
}

struct PressCase {
    const char* name;
    QByteArray options; // of device a, which has a button "scan" besides
    QByteArray press;
    std::uint32_t button;
};

void PrintTo(const PressCase& pressCase, std::ostream* os) { *os << pressCase.name; }

class SaneDataSourcePressTest : public SaneDataSourceTest,
                                public ::testing::WithParamInterface<PressCase> {};

TEST_P(SaneDataSourcePressTest, ReadsTheButtonStatusOfThePress) {
    const QByteArray device = "device a\noption scan bool\n" + GetParam().options;
    backend().setDevices(device);
    ASSERT_TRUE(callsUntil([] { return backend().log().contains("open a"); }));
    ASSERT_TRUE(readsEventually(kUsable));
    backend().setDevices(device + GetParam().press);
    if (GetParam().button != 0)
        EXPECT_TRUE(readsEventually({0, GetParam().button}));
    else
        EXPECT_TRUE(keepsReading(kUsable, 2000)); // four readings of the device
}

INSTANTIATE_TEST_SUITE_P(
    Presses, SaneDataSourcePressTest,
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
class SaneDataSourceWrongOptionTest : public SaneDataSourceTest,
                                      public ::testing::WithParamInterface<const char*> {};

TEST_P(SaneDataSourceWrongOptionTest, DeviceIsNotChosenAndShowsNoPressWhenNamed) {
    const QByteArray device = "device a\noption scan " + QByteArray(GetParam()) + "\npress scan\n";
    backend().setDevices(device);
    // Opened to look, and closed again.
    EXPECT_TRUE(callsUntil([] { return backend().log().contains("close a"); }));
    EXPECT_TRUE(readsEventually(kUnusable));
    writeConfiguration("[Scanner]\nDevice=perchtest:a\n");
    EXPECT_TRUE(readsEventually(kUsable));
    EXPECT_TRUE(keepsReading(kUsable, 1500));
}

INSTANTIATE_TEST_SUITE_P(Types, SaneDataSourceWrongOptionTest,
                         ::testing::Values("string", "fixed", "int-pair", "bool soft"));

TEST_F(SaneDataSourceTest, NoDevicesReadUnusable) {
    EXPECT_TRUE(readsEventually(kUnusable));
    EXPECT_TRUE(callsUntil([] { return backend().log().contains("init"); }));
    EXPECT_TRUE(keepsReading(kUnusable, 1000));
}

TEST_F(SaneDataSourceTest, FirstDeviceWithButtonsIsWatched) {
    backend().setDevices("device a\noption page-loaded bool\n"
                         "device b\noption scan bool\npress scan\n");
    EXPECT_TRUE(readsEventually({0, 1}));
    EXPECT_EQ(backend().log(), (QStringList{"init", "open a", "close a", "open b"}));
}

TEST_F(SaneDataSourceTest, DeviceThatVanishesReadsUnusableUntilItIsBack) {
    backend().setDevices("device a\noption scan bool\n");
    ASSERT_TRUE(readsEventually(kUsable));
    backend().setDevices({});
    EXPECT_TRUE(readsEventually(kUnusable));
    EXPECT_TRUE(backend().log().contains("close a"));
    backend().setDevices("device a\noption scan bool\n");
    EXPECT_TRUE(readsEventually(kUsable));
}

TEST_F(SaneDataSourceTest, BusyDeviceReadsUnusableUntilItIsFree) {
    backend().setDevices("device a\noption scan bool\nbusy\n");
    EXPECT_TRUE(readsEventually(kUnusable));
    backend().setDevices("device a\noption scan bool\n");
    EXPECT_TRUE(readsEventually(kUsable));
}

TEST_F(SaneDataSourceTest, BackendErrorReadsUnusableUntilItAnswersAgain) {
    backend().setDevices("device a\noption scan bool\n");
    ASSERT_TRUE(readsEventually(kUsable));
    backend().setDevices("device a\noption scan bool\nread-error\n");
    EXPECT_TRUE(readsEventually(kUnusable));
    backend().setDevices("device a\noption scan bool\n");
    EXPECT_TRUE(readsEventually(kUsable));
}

// While the backend hangs, every call still answers at once: the last reading stands until it is
// stale, then reads unusable. The bound on the calls' time only catches a call that waits for the
// backend.
TEST_F(SaneDataSourceTest, HangInOpenGoesStaleWithoutHoldingUpACall) {
    backend().setDevices("device a\noption scan bool\n");
    ASSERT_TRUE(readsEventually(kUsable));
    ASSERT_TRUE(waitFor([] { return logEndsWith({"exit"}); }, kPatienceMs));
    backend().clearLog();
    backend().setDevices("device a\noption scan bool\nhang-open\n");
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(readSane(), kUsable);
    EXPECT_TRUE(readsEventually(kUnusable));
    EXPECT_GE(timer.elapsed(), 2500);
    for (int i = 0; i < 100; ++i)
        readSane();
    EXPECT_LT(timer.elapsed(), kPatienceMs);
    EXPECT_EQ(backend().log(), QStringList{"init"});
    backend().setDevices("device a\noption scan bool\n");
    EXPECT_TRUE(readsEventually(kUsable));
}

TEST_F(SaneDataSourceTest, HangInReadGoesStaleAndRecovers) {
    backend().setDevices("device a\noption scan bool\npress scan\n");
    ASSERT_TRUE(readsEventually({0, 1}));
    backend().setDevices("device a\noption scan bool\npress scan\nhang-read\n");
    EXPECT_TRUE(readsEventually(kUnusable));
    backend().setDevices("device a\noption scan bool\n");
    EXPECT_TRUE(readsEventually(kUsable));
}

TEST_F(SaneDataSourceTest, ReleasesTheDeviceWithoutCallsAndReopensWhenCallsResume) {
    backend().setDevices("device a\noption scan bool\npress scan\n");
    ASSERT_TRUE(readsEventually({0, 1}));
    QElapsedTimer sinceLastCall;
    sinceLastCall.start();
    ASSERT_TRUE(waitFor([] { return logEndsWith({"close a", "exit"}); }, kPatienceMs));
    // About a second without calls: at least the second, and well before the agent would notice.
    EXPECT_GE(sinceLastCall.elapsed(), 1000);
    EXPECT_LT(sinceLastCall.elapsed(), 3000);

    // Released, the last reading stands, and it stands on when calls resume until the device
    // answers again: no flicker to unusable.
    backend().clearLog();
    EXPECT_EQ(readSane(), Reading({0, 1}));
    EXPECT_TRUE(callsUntil([] { return backend().log().contains("open a"); }));
    backend().setDevices("device a\noption scan bool\n");
    EXPECT_TRUE(readsEventually(kUsable));
}

TEST_F(SaneDataSourceTest, DeviceBusyWhenCallsResumeReadsUnusable) {
    backend().setDevices("device a\noption scan bool\n");
    ASSERT_TRUE(readsEventually(kUsable));
    ASSERT_TRUE(waitFor([] { return logEndsWith({"exit"}); }, kPatienceMs));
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

class SaneDataSourceConfigurationTest : public SaneDataSourceTest,
                                        public ::testing::WithParamInterface<ConfigurationCase> {};

// Device a has a button, unpressed; device b has one, pressed.
TEST_P(SaneDataSourceConfigurationTest, ChoosesTheDeviceOrReadsUnusable) {
    if (GetParam().configuration)
        writeConfiguration(*GetParam().configuration);
    backend().setDevices("device a\noption scan bool\ndevice b\noption email bool\npress email\n");
    EXPECT_TRUE(readsEventually(GetParam().expected));
    EXPECT_TRUE(keepsReading(GetParam().expected, 1000));
    EXPECT_EQ(backend().log().filter(QStringLiteral("open ")), GetParam().opened);
}

INSTANTIATE_TEST_SUITE_P(
    Files, SaneDataSourceConfigurationTest,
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
TEST_F(SaneDataSourceTest, FollowsTheConfigurationWhileWatching) {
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

    writeConfiguration("[Scanner]\nDevice=perchtest:a\n");
    EXPECT_TRUE(readsEventually(kUsable));
    EXPECT_EQ(backend().log().filter(QRegularExpression(QStringLiteral("^(open|close) "))),
              (QStringList{"open a", "close a", "open b", "close b", "open a"}));
}

TEST_F(SaneDataSourceTest, SanesOwnTestDeviceIsFoundAndUsable) {
    backend().setBackends({QStringLiteral("perchtest"), QStringLiteral("test")});
    writeConfiguration("[Scanner]\nDevice=test:0\n");
    EXPECT_TRUE(readsEventually(kUsable));
    EXPECT_TRUE(keepsReading(kUsable, 1000));
    EXPECT_FALSE(backend().log().contains("open a"));
}

} // namespace
} // namespace perch::test
