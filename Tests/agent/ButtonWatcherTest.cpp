/*
 * Runs the whole agent controller against the simulated scanner and a staged main application.
 * Tests change the scanner's reading and then wait, because the watcher notices it at its next
 * timer tick; a press then leads to a launch, which stops polling or shows an alert. Starts of the
 * main application are counted through the fixture's log. AlertCloser handles the alerts, whose
 * modal loop would otherwise hold up the test.
 */
#include "AgentFixture.h"
#include "LogCapture.h"
#include "agent/LaunchAlert.h"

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

// The controller starts on a reading without a press, so the later change to 4 is what makes a
// tick launch the main application and stop polling.
TEST_F(AgentTest, TickReadsTheDeviceAndActs) {
    setScanner(0, 0);
    auto controller = startController();
    EXPECT_EQ(controller->watcher().connectErr(), 0);
    setScanner(0, 4);
    ASSERT_TRUE(log.waitForStarts(1));
    EXPECT_EQ(controller->watcher().buttonStatus(), 4u);
    EXPECT_FALSE(controller->watcher().isPolling());
}

// The folder holds no data source when the controller starts, which gives -1 and the disabled
// icon. The bundle is then put in place while the agent runs, and the same controller has to pick
// it up without a restart.
TEST_F(AgentTest, DataSourceInstalledLaterIsFoundAtTheNextTick) {
    perch::test::useDataSources(tree.root() + "/sources");
    setScanner(0, 0);
    auto controller = startController();
    EXPECT_EQ(controller->watcher().connectErr(), -1);
    EXPECT_EQ(controller->menu().statusItem()->imageName(), "bex_osx_disable");

    tree.makeBundle("sources/PerchSimulator.ds",
                    perch::test::BundleTree::builtInfo(PERCH_SIMULATOR_DS),
                    PERCH_SIMULATOR_DS "/Contents/MacOS/PerchSimulator");
    ASSERT_TRUE(perch::test::waitFor([&] { return controller->watcher().connectErr() == 0; }));
    EXPECT_EQ(controller->menu().statusItem()->imageName(), "bex_osx");
}

// The three blocks share one controller and run in this order. The first two each put the state
// back, not running and polling on, because the next block depends on it.
TEST_F(AgentTest, LaunchOutcomes) {
    auto controller = startController();
    {
        SCOPED_TRACE("already marked running");
        // Set by hand, without a real start: the launch must answer true at once and leave polling
        // on.
        state->mOpenAppStatus = true;
        EXPECT_TRUE(controller->watcher().launchMainApp());
        EXPECT_TRUE(controller->watcher().isPolling());
        state->mOpenAppStatus = false;
    }
    {
        SCOPED_TRACE("opened");
        AlertCloser alerts;
        EXPECT_TRUE(controller->watcher().launchMainApp());
        EXPECT_FALSE(controller->watcher().isPolling());
        EXPECT_TRUE(log.waitForStarts(1));
        EXPECT_EQ(alerts.count(), 0);
        log.endAll();
        // The controller has to notice that the main application ended, since launchMainApp
        // answers true without trying while it is marked as running.
        ASSERT_TRUE(perch::test::waitFor([&] { return !controller->state().mOpenAppStatus; }));
        // The successful launch stopped polling, so it is turned on again for the next block.
        controller->watcher().runTimer();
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
        // Readable and writable but without execute permission, so the start has to fail.
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner);
        AlertCloser alerts;
        EXPECT_FALSE(controller->watcher().launchMainApp());
        EXPECT_TRUE(controller->watcher().isPolling());
        EXPECT_EQ(alerts.count(), 1);
    }
}

// Each launch attempt must write exactly one line under perch.launch, with the reason when it
// fails.
TEST_F(AgentTest, LaunchOutcomesAreLoggedWithTheirReason) {
    auto controller = startController();
    const QString program = tree.mainAppPath() + "/Contents/MacOS/PerchScan";
    struct Case {
        const char* what;
        QByteArray content; // the main application's program; empty: the built one
        bool executable;
        QString line;
    };
    // The case with the built program comes first, because the later ones replace the program file
    // in the same tree and do not bring it back. The last file has execute permission but content
    // that the system cannot run, so it passes the permission check and fails at the start itself.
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
        // Empty content leaves the staged program in place.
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
        // Capturing begins just before the launch, so lines from the start of the controller are
        // not compared.
        const LogCapture capture("perch.launch");
        controller->watcher().launchMainApp();
        EXPECT_EQ(capture.lines(), QStringList{c.line});
        log.endAll();
        // Both conditions are needed before the next case: a launch stops polling at once, while
        // the running mark depends on the main application's status query. Polling comes back here
        // without the test calling runTimer.
        ASSERT_TRUE(perch::test::waitFor([&] {
            return !controller->state().mOpenAppStatus && controller->watcher().isPolling();
        }));
    }

    perch::test::BundleTree alone;
    const QString loose = alone.makeAgent("Loose/PerchAgent.app");
    // The first controller is destroyed before the agent's bundle is replaced, so two never run
    // side by side.
    controller.reset();
    ownBundle = perch::test::BundleTree::bundleAt(loose);
    controller = startController();
    AlertCloser alerts;
    const LogCapture capture("perch.launch");
    controller->watcher().launchMainApp();
    EXPECT_EQ(capture.lines(),
              QStringList{"perch.launch: cannot start the main application: no main application: "
                          "no bundle named PerchScan.app whose program is named PerchScan holds "
                          "the agent's bundle " +
                          loose});
}

// An agent bundle that stands alone has no main application around it, so the launch fails before
// there is anything to start.
TEST_F(AgentTest, LaunchWithoutMainApplicationShowsTheAlertAndLeavesPollingAlone) {
    perch::test::BundleTree alone;
    ownBundle = perch::test::BundleTree::bundleAt(alone.makeAgent("Loose/PerchAgent.app"));
    auto controller = startController();
    // Polling is off beforehand; it must still be off after the failure, which shows that this
    // path does not turn it on.
    controller->watcher().terminateTimer();
    AlertCloser alerts;
    EXPECT_FALSE(controller->watcher().launchMainApp());
    EXPECT_FALSE(controller->watcher().isPolling());
    // Asserted rather than expected, because front() below needs at least one recorded alert.
    ASSERT_EQ(alerts.count(), 1);
    EXPECT_EQ(alerts.texts().front(), "Error");
    EXPECT_EQ(alerts.informativeTexts().front(),
              "PerchScan cannot be started. Reinstall it and try again.");
}

// A failed launch is tied to the change of the reading: 0 to 1 gives one alert, three more ticks
// at 1 give none, and 1 to 2 gives the second.
TEST_F(AgentTest, FailedLaunchIsNotRetriedForTheSameReading) {
    perch::test::BundleTree alone;
    // The bundle has to be set before startController, which builds the controller for it.
    ownBundle = perch::test::BundleTree::bundleAt(alone.makeAgent("Loose/PerchAgent.app"));
    setScanner(0, 0);
    auto controller = startController();
    AlertCloser alerts;
    setScanner(0, 1);
    ASSERT_TRUE(perch::test::waitFor([&] { return controller->watcher().buttonStatus() == 1; }));
    // Lets several ticks see the same reading, so a repeated launch would have had time to show
    // its alert.
    ASSERT_TRUE(waitForTicks(*controller, 3));
    EXPECT_EQ(alerts.count(), 1);
    setScanner(0, 2);
    EXPECT_TRUE(perch::test::waitFor([&] { return alerts.count() == 2; }));
}

// Changes the scanner's reading while an alert is open and checks that the ticks in its modal loop
// neither note the press nor open another alert.
TEST_F(AgentTest, NoTickActsWhileTheAlertIsUp) {
    perch::test::BundleTree alone;
    ownBundle = perch::test::BundleTree::bundleAt(alone.makeAgent("Loose/PerchAgent.app"));
    setScanner(0, 0);
    auto controller = startController();
    // Both starting values differ from the expected 1 and 0, so the checks fail if the callback
    // does not run or the ticks do not come.
    int alertsWhileShown = -1;
    std::uint32_t buttonWhileShown = 99;
    AlertCloser* closer = nullptr;
    AlertCloser alerts([&] {
        setScanner(0, 2);
        // Three ticks pass inside the alert's modal loop.
        if (waitForTicks(*controller, 3)) {
            alertsWhileShown = closer->count();
            buttonWhileShown = controller->watcher().buttonStatus();
        }
    });
    // The callback reads the count through this pointer, so it must be set before the launch that
    // brings up the alert.
    closer = &alerts;
    // A launch asked for outside a tick, as a menu choice asks: the timer goes on ticking while
    // the alert is up (a tick that shows the alert itself holds its timer until it returns).
    EXPECT_FALSE(controller->watcher().launchMainApp());
    EXPECT_EQ(alertsWhileShown, 1);
    // Still the reading from before the alert, although the scanner has reported 2 for three
    // ticks.
    EXPECT_EQ(buttonWhileShown, 0u);
}

// Shows the alert for agents with a changed name or without strings. The name loses its ".app" and
// goes in as plain text, so "%s" or "%n" in it must not be taken as format directives.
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
        // Without the table the lookup gives back the key itself, so Err_Message appears as the
        // text. The title reads "Error" in both cases.
        if (!c.withStrings)
            QFile::remove(agent + "/Contents/Resources/en.lproj/Localizable.strings");
        // Built directly from the bundle, not through startController, because the alert needs
        // just its locator.
        PerchAppCntlr controller(perch::test::BundleTree::bundleAt(agent));
        AlertCloser alerts;
        EXPECT_EQ(perch::agent::showAlert(controller.locator()), 1);
        ASSERT_EQ(alerts.count(), 1);
        EXPECT_EQ(alerts.informativeTexts().front(), c.informative);
        EXPECT_EQ(alerts.texts().front(), c.title);
    }
}

// Loads both status icons by name from the agent's bundle and checks their nominal size of 16 by
// 16.
TEST(StatusIconTest, BothIconsLoadFromTheAgentsResources) {
    perch::test::BundleTree tree;
    const auto own = perch::test::BundleTree::bundleAt(tree.makeAgent("PerchAgent.app"));
    // Must hold before the loop, which dereferences own to pass the bundle's address.
    ASSERT_TRUE(own);
    for (const char* name : {"bex_osx", "bex_osx_disable"}) {
        SCOPED_TRACE(name);
        const auto image = perch::NamedImage::imageNamed(name, &*own);
        ASSERT_TRUE(image.has_value());
        EXPECT_EQ(image->size(), QSize(16, 16));
        // Asks for a size other than the nominal one, so the icon must also yield an image at 22
        // by 22.
        EXPECT_FALSE(image->icon().pixmap(22, 22).toImage().isNull());
    }
}

} // namespace
