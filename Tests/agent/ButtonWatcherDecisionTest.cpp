// The button watcher on its own: the start-up drain and the decision on each change of the
// scanner's reading, with the real simulated data source and a launcher that starts nothing.
#include "BundleTree.h"
#include "FakeLauncher.h"
#include "Scanner.h"
#include "agent/ButtonWatcher.h"
#include "agent/DataSourceBridge.h"
#include "agent/MainAppLocator.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

using perch::test::FakeLauncher;
using perch::test::setScanner;
using Open = perch::ApplicationLauncher::OpenResult;

// A clock that moves on by step seconds each time it is read, and counts the reads.
class SteppingClock final : public perch::Clock {
public:
    explicit SteppingClock(double step) : mStep(step) {}
    // The count goes up before the time is worked out, so with a step of 1 the first read gives
    // 1001 and the second 1002.
    double secondsSince1970() const override {
        ++mReads;
        return 1000.0 + mStep * mReads;
    }
    int reads() const { return mReads; }

private:
    double mStep;
    // Mutable because secondsSince1970 is const and still has to count its reads.
    mutable int mReads = 0;
};

// A watcher of the standard layout's agent, whose calls to the rest of the agent are written
// into calls.
class WatcherTest : public ::testing::Test {
protected:
    // Every test begins with the default data sources and no scanner plugged in, whatever the test
    // before it set.
    void SetUp() override {
        perch::test::useDataSources();
        perch::test::unplugScanner();
    }

    // The callbacks append to the fixture's calls through this, so a watcher made with them must
    // not outlive the fixture. Launches are not written here; they show up in launcher.opened.
    perch::agent::ButtonWatcher::Callbacks recording() {
        return {
            .transConnectInfo =
                [this](std::int16_t connect, std::uint32_t button, std::uint32_t app) {
                    // The connection is 16 bits wide here and 32 in connectionChanged, so a status
                    // of 70000 is recorded here as 70000 - 65536 = 4464 and there in full.
                    calls << QStringLiteral("transConnectInfo %1 %2 %3")
                                 .arg(connect)
                                 .arg(button)
                                 .arg(app);
                },
            .connectionChanged =
                [this](std::int32_t connect) {
                    calls << QStringLiteral("connectionChanged %1").arg(connect);
                },
            .menuStateChanged = [this] { calls << QStringLiteral("menuStateChanged"); },
            .showAlert = [this] { calls << QStringLiteral("showAlert"); },
        };
    }

    // The order of these members matters: the layout is made in tree, the locator is built from
    // the resulting agent path, and the bridge refers to the locator.
    perch::test::BundleTree tree;
    QString agentPath = tree.makeStandardLayout();
    perch::agent::MainAppLocator locator{perch::test::BundleTree::bundleAt(agentPath)};
    perch::agent::DataSourceBridge bridge{locator};
    perch::AgentState state;
    FakeLauncher launcher;
    QStringList calls;
};

// Checks how long the drain at start-up goes on reading a held press before it gives up, counted
// through the clock, and that it leaves the button status at 0 in every case.
TEST_F(WatcherTest, StartUpDrain) {
    struct Case {
        const char* name;
        bool scannerPresent;
        std::int32_t connection;
        std::uint32_t button;
        double clockStep;
        int expectedReadings;
        std::int32_t expectedConnectErr;
    };
    // With a step of 1 the drain starts at 1001 and the four readings are followed by 1002, 1003,
    // 1004 and 1005. The difference is exactly 3 after the third reading, which is not yet past
    // the limit, and 4 after the fourth. When time stands still, the number of readings ends the
    // drain instead.
    const Case cases[] = {
        {"data source missing", false, 0, 0, 0.0, 1, -1},
        {"no press", true, 0, 0, 0.0, 1, 0},
        {"press held, time stands still: 21 readings", true, 7, 1, 0.0, 21, 7},
        {"press held, a second per reading: past 3 s after the 4th", true, 0, 3, 1.0, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder for the first case does not exist in the tree, so no data source can be found
        // there.
        perch::test::useDataSources(c.scannerPresent ? QStringLiteral(PERCH_DATA_SOURCES)
                                                     : tree.root() + "/no-sources");
        setScanner(c.connection, c.button);
        SteppingClock clock(c.clockStep);
        // A new bridge for each case, since the data source folder changes between cases.
        perch::agent::DataSourceBridge freshBridge(locator);
        perch::agent::ButtonWatcher watcher(state, locator, freshBridge, launcher, clock, {});
        // A status other than 0 beforehand, so that the 0 expected below has to come from the
        // drain.
        watcher.noteButtonStatus(9);
        watcher.clearDeviceBtnStatus();
        // The clock is read at the start and after every reading that still reports a press.
        const int readings = c.button == 0 || !c.scannerPresent ? clock.reads() : clock.reads() - 1;
        EXPECT_EQ(readings, c.expectedReadings);
        EXPECT_EQ(watcher.connectErr(), c.expectedConnectErr);
        EXPECT_EQ(watcher.buttonStatus(), 0u);
    }
    // A press held at start-up is swallowed: it does not start the main application, although that
    // is not running.
    EXPECT_TRUE(launcher.opened.isEmpty());
}

// Feeds the watcher a first reading and then a second one, and compares what the second sets off.
// The readings are passed in directly, so the simulated scanner plays no part in them.
TEST_F(WatcherTest, DecisionOnEachChange) {
    struct Case {
        const char* name;
        bool mainAppRunning;
        bool startOnPlugIn;
        std::int32_t fromConnect;
        std::uint32_t fromButton;
        std::int32_t toConnect;
        std::uint32_t toButton;
        QStringList calls; // the launch is "open", the rest the watcher's calls
    };
    const QString path = tree.mainAppPath();
    // Any change is expected to report connectionChanged. menuStateChanged comes on top when the
    // connection moves from or to 0, so -1 to 3 does not have it. A launch follows a reported
    // press while the main application is not running, or a change from -1 to 0 with start on
    // plug-in.
    const Case cases[] = {
        {"press with the main application not running",
         false,
         false,
         0,
         0,
         0,
         1,
         {"open", "connectionChanged 0"}},
        {"connection change while a press is reported",
         false,
         false,
         0,
         1,
         3,
         1,
         {"open", "connectionChanged 3", "menuStateChanged"}},
        {"press while the main application runs is forwarded",
         true,
         false,
         0,
         0,
         0,
         1,
         {"transConnectInfo 0 1 1", "connectionChanged 0"}},
        {"plug-in rule: -1 to 0 with start on plug-in",
         false,
         true,
         -1,
         0,
         0,
         0,
         {"open", "connectionChanged 0", "menuStateChanged"}},
        {"-1 to 0 without start on plug-in",
         false,
         false,
         -1,
         0,
         0,
         0,
         {"connectionChanged 0", "menuStateChanged"}},
        {"-1 to 3 needs exactly 0", false, true, -1, 0, 3, 0, {"connectionChanged 3"}},
        {"0 to 5", false, true, 0, 0, 5, 0, {"connectionChanged 5", "menuStateChanged"}},
        {"5 to 0", false, true, 5, 0, 0, 0, {"connectionChanged 0", "menuStateChanged"}},
        {"to -1", false, true, 0, 0, -1, 0, {"connectionChanged -1", "menuStateChanged"}},
        {"release", false, false, 0, 2, 0, 0, {"connectionChanged 0"}},
        {"unchanged reading: nothing, not even the icon", false, true, 0, 1, 0, 1, {}},
        {"connection status past 16 bits goes on the wire cut",
         true,
         false,
         0,
         0,
         70000,
         0,
         {"transConnectInfo 4464 0 1", "connectionChanged 70000", "menuStateChanged"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The watcher is new for each case, but state, launcher and calls are shared, so the lines
        // below set or clear them again.
        perch::agent::ButtonWatcher watcher(state, locator, bridge, launcher,
                                            perch::Clock::system(), recording());
        // The reading before: as the watcher noted it, whatever it did then.
        state.mOpenAppStatus = true;
        // With the main application marked as running, a press in this first reading is forwarded
        // and does not launch anything.
        watcher.checkScannerAction(c.fromConnect, c.fromButton);
        state.mOpenAppStatus = c.mainAppRunning;
        state.mStartingAppPlugInScn = c.startOnPlugIn;
        // Polling is switched on here so that the check below can tell a launch, which stops it,
        // from a case without one.
        watcher.runTimer();
        // Drops what the first reading caused; only the second one is compared.
        calls.clear();
        launcher.opened.clear();

        watcher.checkScannerAction(c.toConnect, c.toButton);

        // Launches and callbacks are kept in separate lists, so "open" is put first by hand and
        // its order relative to the callbacks is not tested.
        QStringList seen = launcher.opened.isEmpty() ? QStringList{} : QStringList{"open"};
        seen << calls;
        EXPECT_EQ(seen, c.calls);
        // Comparing with a list of one path also catches a second launch for the same change.
        EXPECT_EQ(launcher.opened, launcher.opened.isEmpty() ? QStringList{} : QStringList{path});
        // A launch stops polling until the main application's status query.
        EXPECT_EQ(watcher.isPolling(), launcher.opened.isEmpty());
        // The new reading is stored in every case, also when it led to a launch.
        EXPECT_EQ(watcher.connectErr(), c.toConnect);
        EXPECT_EQ(watcher.buttonStatus(), c.toButton);
    }
}

// Checks the answer, the polling and the alert for each result the launcher can give here. An
// application that already runs counts as success, just like one that was started.
TEST_F(WatcherTest, LaunchOutcomesForPollingAndTheAlert) {
    struct Case {
        Open result;
        bool answers;
        bool polling;
        QStringList calls;
    };
    const Case cases[] = {
        {Open::Started, true, false, {}},
        {Open::AlreadyRunning, true, false, {}},
        {Open::Failed, false, true, {"showAlert"}},
    };
    for (const Case& c : cases) {
        perch::agent::ButtonWatcher watcher(state, locator, bridge, launcher,
                                            perch::Clock::system(), recording());
        // Polling is on before each launch, so the two successes have to stop it and the failure
        // has to end with it on.
        watcher.runTimer();
        calls.clear();
        launcher.openResult = c.result;
        EXPECT_EQ(watcher.launchMainApp(), c.answers);
        EXPECT_EQ(watcher.isPolling(), c.polling);
        EXPECT_EQ(calls, c.calls);
    }
    // A running main application is not started again.
    launcher.opened.clear();
    // The launcher is still set to fail from the last case, so the true answer below can come only
    // from not asking it.
    state.mOpenAppStatus = true;
    perch::agent::ButtonWatcher watcher(state, locator, bridge, launcher, perch::Clock::system(),
                                        recording());
    EXPECT_TRUE(watcher.launchMainApp());
    EXPECT_TRUE(launcher.opened.isEmpty());
}

// A data source that loads but lacks the function must read like an absent one, with -1 as the
// status, and the reason must name the function.
TEST_F(WatcherTest, DataSourceWithoutTheFunctionReadsAsUnusable) {
    // A real plug-in that loads, but exports no GetZBButtonStatus.
    tree.makeBundle("sources/PerchSimulator.ds",
                    perch::Value(perch::Dictionary{{"CFBundleExecutable", perch::Value("Broken")}}),
                    QStringLiteral(NO_FUNCTION_DATA_SOURCE));
    perch::test::useDataSources(tree.root() + "/sources");
    // Arbitrary starting values, different from each other, that show the failed check writes to
    // neither output.
    std::uint32_t button = 5, location = 6;
    perch::agent::DataSourceBridge broken(locator);
    EXPECT_EQ(broken.dsBtnFunctionCheck(), nullptr);
    EXPECT_EQ(broken.dsButtonStatusCheck(&button, &location), -1);
    EXPECT_EQ(button, 5u);
    EXPECT_EQ(location, 6u);
    EXPECT_TRUE(broken.dataSourceProblem().contains("exports no GetZBButtonStatus"))
        << broken.dataSourceProblem().toStdString();
}

} // namespace
