#include "AgentFixture.h"
#include "LogCapture.h"

#include "platform/system/Clock.h"
#include "platform/system/LoadableBundle.h"
#include "platform/ui/NamedImage.h"

#include <QFile>
#include <QTimer>

namespace {

using perch::Value;
using perch::test::AlertCloser;
using perch::test::LogCapture;
using perch::test::setScanner;

// A clock that moves on by step seconds each time it is read, and counts the reads.
class SteppingClock final : public perch::Clock {
public:
    explicit SteppingClock(double step) : mStep(step) {}
    double secondsSince1970() const override {
        ++mReads;
        return 1000.0 + mStep * (mReads - 1);
    }
    int reads() const { return mReads; }

private:
    double mStep;
    mutable int mReads = 0;
};

TEST_F(AgentTest, StartUpDrain) {
    struct Case {
        const char* name;
        bool scannerPresent;
        std::int32_t connection;
        std::uint32_t button;
        double clockStep;
        int expectedReadings;
        std::int32_t expectedConnectErr;
    };
    const Case cases[] = {
        {"data source missing", false, 0, 0, 0.0, 1, -1},
        {"no press", true, 0, 0, 0.0, 1, 0},
        {"press held, time stands still: 21 readings", true, 7, 1, 0.0, 21, 7},
        {"press held, a second per reading: past 3 s after the 4th", true, 0, 3, 1.0, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        perch::test::useDataSources(c.scannerPresent ? QStringLiteral(PERCH_DATA_SOURCES)
                                                     : tree.root() + "/no-sources");
        setScanner(c.connection, c.button);
        SteppingClock clock(c.clockStep);
        perch::AgentState drained;
        drained.mButtonStatus = 9;
        PerchApp_Utility utility(ownBundle);
        perch::agent::ButtonWatcher watcher(drained, utility, clock, {});
        watcher.clearDeviceBtnStatus();
        // The clock is read at the start and after every reading that still reports a press.
        const int readings = c.button == 0 || !c.scannerPresent ? clock.reads() : clock.reads() - 1;
        EXPECT_EQ(readings, c.expectedReadings);
        EXPECT_EQ(drained.mConnectErr, c.expectedConnectErr);
        EXPECT_EQ(drained.mButtonStatus, 0u);
    }
}

struct DecisionCase {
    const char* name;
    bool mainAppRunning;
    bool startOnPlugIn;
    std::int32_t fromConnect;
    std::uint32_t fromButton;
    std::int32_t toConnect;
    std::uint32_t toButton;
    bool launches;
};

const DecisionCase kDecisionCases[] = {
    {"press with the main application not running", false, false, 0, 0, 0, 1, true},
    {"connection change while a press is reported", false, false, 0, 1, 3, 1, true},
    {"press while the main application runs is forwarded", true, false, 0, 0, 0, 1, false},
    {"plug-in rule: -1 to 0 with start on plug-in", false, true, -1, 0, 0, 0, true},
    {"-1 to 0 without start on plug-in", false, false, -1, 0, 0, 0, false},
    {"-1 to 3 needs exactly 0", false, true, -1, 0, 3, 0, false},
    {"0 to 5", false, true, 0, 0, 5, 0, false},
    {"5 to 0", false, true, 5, 0, 0, 0, false},
    {"to -1", false, true, 0, 0, -1, 0, false},
    {"release", false, false, 0, 2, 0, 0, false},
};

TEST_F(AgentTest, DecisionOnEachChange) {
    setScanner(0, 0);
    for (const DecisionCase& c : kDecisionCases) {
        SCOPED_TRACE(c.name);
        auto controller = startController();
        state->mOpenAppStatus = c.mainAppRunning;
        state->mStartingAppPlugInScn = c.startOnPlugIn;
        state->mConnectErr = c.fromConnect;
        state->mButtonStatus = c.fromButton;
        const auto startsBefore = log.startedPids().size();

        controller->checkScannerAction(c.toConnect, c.toButton);

        EXPECT_EQ(controller->isPolling(), !c.launches);
        if (c.launches)
            EXPECT_TRUE(log.waitForStarts(static_cast<int>(startsBefore) + 1));
        else
            EXPECT_EQ(log.startedPids().size(), startsBefore);
        EXPECT_EQ(controller->state().mConnectErr, c.toConnect);
        EXPECT_EQ(controller->state().mButtonStatus, c.toButton);
        EXPECT_EQ(controller->menu().statusItem()->imageName(),
                  c.toConnect == -1 ? "bex_osx_disable" : "bex_osx");
        // The launched main application's end must not reach the next row's controller.
        controller.reset();
        log.endAll();
        ASSERT_TRUE(perch::test::waitFor([&] {
            return perch::Workspace::shared().applicationProcesses(tree.mainAppPath()).isEmpty();
        }));
    }
}

TEST_F(AgentTest, UnchangedReadingDoesNothingNotEvenTheIcon) {
    auto controller = startController();
    state->mConnectErr = 0;
    state->mButtonStatus = 1;
    controller->menu().statusItem()->setImage(std::nullopt);
    controller->checkScannerAction(0, 1);
    EXPECT_EQ(controller->menu().statusItem()->imageName(), "");
    EXPECT_TRUE(log.startedPids().empty());
}

TEST_F(AgentTest, TickReadsTheDeviceAndActs) {
    setScanner(0, 0);
    auto controller = startController();
    EXPECT_EQ(controller->state().mConnectErr, 0);
    setScanner(0, 4);
    ASSERT_TRUE(log.waitForStarts(1));
    EXPECT_EQ(controller->state().mButtonStatus, 4u);
    EXPECT_FALSE(controller->isPolling());
}

TEST_F(AgentTest, DataSourceInstalledLaterIsFoundAtTheNextTick) {
    perch::test::useDataSources(tree.root() + "/sources");
    setScanner(0, 0);
    auto controller = startController();
    EXPECT_EQ(controller->state().mConnectErr, -1);
    EXPECT_EQ(controller->menu().statusItem()->imageName(), "bex_osx_disable");

    tree.makeBundle("sources/PerchSimulator.ds",
                    perch::test::BundleTree::builtInfo(PERCH_SIMULATOR_DS),
                    PERCH_SIMULATOR_DS "/Contents/MacOS/PerchSimulator");
    ASSERT_TRUE(perch::test::waitFor([&] { return controller->state().mConnectErr == 0; }));
    EXPECT_EQ(controller->menu().statusItem()->imageName(), "bex_osx");
}

TEST_F(AgentTest, DataSourceWithoutTheFunctionReadsAsUnusable) {
    // A real plug-in that loads, but exports no GetZBButtonStatus.
    const QString bundle =
        tree.makeBundle("sources/PerchSimulator.ds",
                        Value(perch::Dictionary{{"CFBundleExecutable", Value("Broken")}}),
                        QStringLiteral(NO_FUNCTION_DATA_SOURCE));
    perch::test::useDataSources(tree.root() + "/sources");
    perch::LoadableBundle* loadable = perch::LoadableBundle::create(bundle.toStdString());
    ASSERT_NE(loadable, nullptr);
    ASSERT_TRUE(loadable->loadExecutable());
    std::uint32_t button = 5, location = 6;
    PerchApp_Utility utility(ownBundle);
    EXPECT_EQ(utility.dsBtnFunctionCheck(), nullptr);
    EXPECT_EQ(utility.dsButtonStatusCheck(&button, &location), -1);
    EXPECT_EQ(button, 5u);
    EXPECT_EQ(location, 6u);
}

TEST_F(AgentTest, LaunchOutcomes) {
    auto controller = startController();
    {
        SCOPED_TRACE("already marked running");
        state->mOpenAppStatus = true;
        EXPECT_TRUE(controller->launchMainApp());
        EXPECT_TRUE(controller->isPolling());
        state->mOpenAppStatus = false;
    }
    {
        SCOPED_TRACE("opened");
        AlertCloser alerts;
        EXPECT_TRUE(controller->launchMainApp());
        EXPECT_FALSE(controller->isPolling());
        EXPECT_TRUE(log.waitForStarts(1));
        EXPECT_EQ(alerts.count(), 0);
        log.endAll();
        ASSERT_TRUE(perch::test::waitFor([&] { return !controller->state().mOpenAppStatus; }));
        controller->runTimer();
    }
    {
        SCOPED_TRACE("the program cannot be started: polling back on, alert");
        // A program file that may not be run (a fresh file: the staged one shares the build's).
        const QString program = tree.mainAppPath() + "/Contents/MacOS/PerchScan";
        QFile::remove(program);
        QFile file(program);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
        file.close();
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner);
        AlertCloser alerts;
        EXPECT_FALSE(controller->launchMainApp());
        EXPECT_TRUE(controller->isPolling());
        EXPECT_EQ(alerts.count(), 1);
    }
}

TEST_F(AgentTest, LaunchOutcomesAreLoggedWithTheirReason) {
    auto controller = startController();
    const QString program = tree.mainAppPath() + "/Contents/MacOS/PerchScan";
    struct Case {
        const char* what;
        QByteArray content; // the main application's program; empty: the built one
        bool executable;
        QString line;
    };
    const Case cases[] = {
        {"started", {}, true, "perch.launch: started the main application " + tree.mainAppPath()},
        {"not executable", "#!/bin/sh\n", false,
         "perch.launch: cannot start the main application: " + program +
             " is missing or not executable"},
        {"refused by the system", "not a program", true,
         "perch.launch: cannot start the main application: " + program + " could not be started"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.content.isEmpty()) {
            QFile::remove(program);
            QFile file(program);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.content);
            file.close();
            QFile::setPermissions(program,
                                  QFile::ReadOwner | QFile::WriteOwner |
                                      (c.executable ? QFile::ExeOwner : QFile::Permissions{}));
        }
        AlertCloser alerts;
        const LogCapture capture("perch.launch");
        controller->launchMainApp();
        EXPECT_EQ(capture.lines(), QStringList{c.line});
        log.endAll();
        ASSERT_TRUE(perch::test::waitFor(
            [&] { return !controller->state().mOpenAppStatus && controller->isPolling(); }));
    }

    perch::test::BundleTree alone;
    const QString loose = alone.makeAgent("Loose/PerchAgent.app");
    controller.reset();
    ownBundle = perch::test::BundleTree::bundleAt(loose);
    controller = startController();
    AlertCloser alerts;
    const LogCapture capture("perch.launch");
    controller->launchMainApp();
    EXPECT_EQ(capture.lines(),
              QStringList{"perch.launch: cannot start the main application: no main application: "
                          "no bundle named PerchScan.app whose program is named PerchScan holds "
                          "the agent's bundle " +
                          loose});
}

TEST_F(AgentTest, LaunchWithoutMainApplicationShowsTheAlertAndLeavesPollingAlone) {
    perch::test::BundleTree alone;
    ownBundle = perch::test::BundleTree::bundleAt(alone.makeAgent("Loose/PerchAgent.app"));
    auto controller = startController();
    controller->terminateTimer();
    AlertCloser alerts;
    EXPECT_FALSE(controller->launchMainApp());
    EXPECT_FALSE(controller->isPolling());
    ASSERT_EQ(alerts.count(), 1);
    EXPECT_EQ(alerts.texts().front(), "Error");
    EXPECT_EQ(alerts.informativeTexts().front(),
              "PerchScan cannot be started. Reinstall it and try again.");
}

TEST_F(AgentTest, FailedLaunchIsNotRetriedForTheSameReading) {
    perch::test::BundleTree alone;
    ownBundle = perch::test::BundleTree::bundleAt(alone.makeAgent("Loose/PerchAgent.app"));
    setScanner(0, 0);
    auto controller = startController();
    AlertCloser alerts;
    setScanner(0, 1);
    ASSERT_TRUE(perch::test::waitFor([&] { return controller->state().mButtonStatus == 1; }));
    ASSERT_TRUE(waitForTicks(*controller, 3));
    EXPECT_EQ(alerts.count(), 1);
    setScanner(0, 2);
    EXPECT_TRUE(perch::test::waitFor([&] { return alerts.count() == 2; }));
}

TEST_F(AgentTest, NoTickActsWhileTheAlertIsUp) {
    perch::test::BundleTree alone;
    ownBundle = perch::test::BundleTree::bundleAt(alone.makeAgent("Loose/PerchAgent.app"));
    setScanner(0, 0);
    auto controller = startController();
    int alertsWhileShown = -1;
    std::uint32_t buttonWhileShown = 99;
    AlertCloser* closer = nullptr;
    AlertCloser alerts([&] {
        setScanner(0, 2);
        // Three ticks pass inside the alert's modal loop.
        if (waitForTicks(*controller, 3)) {
            alertsWhileShown = closer->count();
            buttonWhileShown = controller->state().mButtonStatus;
        }
    });
    closer = &alerts;
    // A launch asked for outside a tick, as a menu choice asks: the timer goes on ticking while
    // the alert is up (a tick that shows the alert itself holds its timer until it returns).
    EXPECT_FALSE(controller->launchMainApp());
    EXPECT_EQ(alertsWhileShown, 1);
    EXPECT_EQ(buttonWhileShown, 0u);
}

TEST_F(AgentTest, AlertTextTakesTheNameAsTextAndFallsBackToKeys) {
    struct Case {
        const char* name;
        perch::Dictionary overrides;
        bool withStrings;
        QString informative;
        QString title;
    };
    const Case cases[] = {
        {"format characters in the name stay text",
         {{"QMMainAppName", Value("A%s%n%x.app")}},
         true,
         "A%s%n%x cannot be started. Reinstall it and try again.",
         "Error"},
        {"no string table: the keys", {}, false, "Err_Message", "Error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        perch::test::BundleTree other;
        const QString agent = other.makeAgent("Loose/PerchAgent.app", c.overrides);
        if (!c.withStrings)
            QFile::remove(agent + "/Contents/Resources/en.lproj/Localizable.strings");
        PerchAppCntlr controller(perch::test::BundleTree::bundleAt(agent));
        AlertCloser alerts;
        EXPECT_EQ(controller.showAlert(), 1);
        ASSERT_EQ(alerts.count(), 1);
        EXPECT_EQ(alerts.informativeTexts().front(), c.informative);
        EXPECT_EQ(alerts.texts().front(), c.title);
    }
}

TEST(StatusIconTest, BothIconsLoadFromTheAgentsResources) {
    perch::test::BundleTree tree;
    const auto own = perch::test::BundleTree::bundleAt(tree.makeAgent("PerchAgent.app"));
    ASSERT_TRUE(own);
    for (const char* name : {"bex_osx", "bex_osx_disable"}) {
        SCOPED_TRACE(name);
        const auto image = perch::NamedImage::imageNamed(name, &*own);
        ASSERT_TRUE(image.has_value());
        EXPECT_EQ(image->size(), QSize(16, 16));
        EXPECT_FALSE(image->icon().pixmap(22, 22).toImage().isNull());
    }
}

} // namespace
