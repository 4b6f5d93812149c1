// The SANE data source loaded with dlopen from its built bundle, as the agent loads it, over the
// real libsane and the test backend: what it exports, how its function answers, and the timings it
// ships with. What its watcher reads and how it fails is tested on the watcher itself
// (SaneWatcherTest.cpp).
#include "SaneFixture.h"
#include "SaneTimings.h"

#include "CallDataSource.h"
#include "TestSupport.h"
#include "platform/core/Bundle.h"

#include <QElapsedTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

namespace perch::test {
namespace {

using namespace std::chrono_literals;
using ::testing::AllOf;
using ::testing::Ge;
using ::testing::Le;

// The timings the data source ships with, as docs/sane-data-source.md gives them.
constexpr sane::Timings kShipped{.poll = 500ms, .idle = 1000ms, .stale = 3000ms, .retry = 3000ms};
// How late a test may see a reading that the data source's thread made: the test's own calls are
// a few milliseconds apart, and a loaded machine delays them.
constexpr qint64 kLateMs = 100;
// How much longer than a timing a loaded machine may make what a test sees of it.
constexpr qint64 kSlowMs = 2000;

// A time that a test saw of a timing: from a bit less (the test saw its start late) to a good bit
// more (the machine was slow).
auto about(std::chrono::milliseconds timing, qint64 lateStart = kLateMs) {
    return AllOf(Ge(timing.count() - lateStart), Le(timing.count() + kSlowMs));
}

Reading readSane() {
    std::uint32_t button = 0;
    std::uint32_t location = 0;
    const std::int32_t connection = callDataSourceFromC(saneFunction(), &button, &location);
    return {connection, button};
}

class SaneDataSourceTest : public SaneTest {
protected:
    void SetUp() override {
        ASSERT_NE(saneFunction(), nullptr);
        SaneTest::SetUp();
    }

    // The data source's watcher lives as long as the program: once called, it is left without
    // calls until it has released the device and ended its SANE session, so that no other session
    // of this program overlaps its own.
    void TearDown() override {
        backend().setDevices({}); // ends a hang that a failed test may have left
        if (!backend().log().isEmpty()) {
            EXPECT_TRUE(waitFor([] { return backend().logEndsWith({"exit"}); }, kSanePatienceMs));
        }
    }
};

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
    ASSERT_TRUE(readsEventually(readSane, {0, 1}));
    EXPECT_EQ(saneFunction()(nullptr, nullptr), 0);
}

// The data source runs on the shipped timings: it looks at the device every half second, tries a
// device that stopped answering again after 3 seconds, reads -1 when its reading has not been
// renewed for 3 seconds, and releases the device a second after the last call. The grace of half
// a second at the agent's end is tested on the agent (SaneAgentProcessTest.cpp).
TEST_F(SaneDataSourceTest, KeepsTheShippedTimings) {
    const QByteArray device = "device a\noption scan bool\n";
    backend().setDevices(device);
    ASSERT_TRUE(readsEventually(readSane, kUsable));

    // A press and its release, changed at once, are seen a look apart.
    backend().setDevices(device + "press scan\n");
    ASSERT_TRUE(readsEventually(readSane, {0, 1}));
    QElapsedTimer sincePress;
    sincePress.start();
    backend().setDevices(device);
    ASSERT_TRUE(readsEventually(readSane, kUsable));
    EXPECT_THAT(sincePress.elapsed(), about(kShipped.poll));

    // A device that stopped answering is tried again no sooner than the retry time after.
    backend().setDevices(device + "read-error\n");
    ASSERT_TRUE(readsEventually(readSane, kUnusable));
    QElapsedTimer sinceFailure;
    sinceFailure.start();
    backend().setDevices(device);
    ASSERT_TRUE(readsEventually(readSane, kUsable));
    EXPECT_THAT(sinceFailure.elapsed(), about(kShipped.retry));

    // A backend that hangs in reading: the last reading, at most a look old when it began,
    // stands until it is stale.
    QElapsedTimer sinceHang;
    sinceHang.start();
    backend().setDevices(device + "hang-read\n");
    ASSERT_TRUE(readsEventually(readSane, kUnusable));
    EXPECT_THAT(sinceHang.elapsed(), about(kShipped.stale, kShipped.poll.count() + kLateMs));
    backend().setDevices(device);
    ASSERT_TRUE(readsEventually(readSane, kUsable));

    // Without calls the device is released once the idle time has passed, and soon after.
    QElapsedTimer sinceLastCall;
    sinceLastCall.start();
    readSane();
    ASSERT_TRUE(waitFor(
        [] {
            return backend().logEndsWith({"close a", "exit"});
        },
        kSanePatienceMs));
    EXPECT_THAT(sinceLastCall.elapsed(), about(kShipped.idle, 0));
}

} // namespace
} // namespace perch::test
