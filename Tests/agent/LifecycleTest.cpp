/*
 * Runs the agent's controller inside the test process against staged bundles and a simulated
 * scanner, and checks what it does from start-up to quitting. setScanner gives the connection
 * result first and the button status second, and polling picks them up. Tests change the fixture's
 * state directly and read it back through controller->state(). Effects that arrive by bus signal,
 * process end or timer tick are awaited with waitFor, while direct calls are checked at once. The
 * bundle must be chosen before startController, which begins polling.
 */
#include "AgentFixture.h"

#include "FakeLogind.h"
#include "platform/core/PropertyList.h"
#include "platform/workspace/Workspace.h"

#include <QFile>
#include <QMenu>
#include <QSignalSpy>

#include <functional>

namespace {

using perch::Notification;
using perch::Workspace;
using perch::test::setScanner;

TEST_F(AgentTest, StartUpState) {
    setScanner(0, 0);
    auto controller = startController();
    EXPECT_FALSE(controller->state().mOpenAppStatus);
    EXPECT_EQ(controller->watcher().connectErr(), 0);
    EXPECT_EQ(controller->watcher().buttonStatus(), 0u);
    EXPECT_EQ(controller->link().scanModeNum(), 0);
    EXPECT_TRUE(controller->watcher().isPolling());
    EXPECT_TRUE(controller->state().mIsValidWatchingDeviceBtn);
    EXPECT_TRUE(controller->state().mShowIcnLogInPC);
    EXPECT_FALSE(controller->state().mStartingAppPlugInScn);
    EXPECT_FALSE(controller->state().mModalFlag);
    EXPECT_EQ(controller->state().mAppState, 0u);
    EXPECT_EQ(controller->menu().statusItem()->imageName(), "bex_osx");
    EXPECT_EQ(controller->menu().statusItem()->toolTip(), "Perch Simulated Scanner");
    EXPECT_TRUE(controller->menu().statusItem()->highlightMode());
    EXPECT_EQ(controller->menu().statusItem()->menu(), controller->menu().statusMenu());
    ASSERT_TRUE(controller->link().target().has_value());
    // The target is the main application's identifier as plain bytes; the string_view's end leaves
    // out the terminating zero.
    EXPECT_EQ(controller->link().target()->data,
              perch::Bytes(std::string_view("org.perch.PerchScan").begin(),
                           std::string_view("org.perch.PerchScan").end()));
}

TEST_F(AgentTest, StartUpWithoutDataSourceOrDriverName) {
    perch::test::BundleTree other;
    // The Null value takes the driver name out of the agent's Info.plist, which leaves the tool
    // tip empty. This tree holds no main application around the agent, so the link gets no target
    // either.
    ownBundle = perch::test::BundleTree::bundleAt(
        other.makeAgent("PerchAgent.app", {{"QMTwainDriverName", perch::Value(perch::Null{})}}));
    // Nothing is staged under this folder, so no data source loads: the connection result is -1
    // and the icon is the disabled one.
    perch::test::useDataSources(tree.root() + "/none");
    auto controller = startController();
    EXPECT_EQ(controller->watcher().connectErr(), -1);
    EXPECT_EQ(controller->menu().statusItem()->imageName(), "bex_osx_disable");
    EXPECT_EQ(controller->menu().statusItem()->toolTip(), "");
    EXPECT_FALSE(controller->link().target().has_value());
}

TEST_F(AgentTest, StartUpWithEachFormOfTheAgentsInfoPlist) {
    struct Case {
        const char* name;
        std::function<void(const QString& infoPlist)> damage;
        bool usable;
    };
    const Case cases[] = {
        {"binary",
         [](const QString& path) {
             // The same entries in the binary encoding: the one change after which the agent must
             // work as before.
             const auto info = perch::plist::readFile(path.toStdString());
             const perch::Bytes binary = perch::plist::toBinary(*info);
             QFile file(path);
             file.open(QIODevice::WriteOnly | QIODevice::Truncate);
             file.write(reinterpret_cast<const char*>(binary.data()),
                        static_cast<qint64>(binary.size()));
         },
         true},
        {"missing", [](const QString& path) { QFile::remove(path); }, false},
        {"malformed",
         [](const QString& path) {
             QFile file(path);
             file.open(QIODevice::WriteOnly | QIODevice::Truncate);
             file.write("<?xml version=\"1.0\"?><plist><dict><key>QMMainAppName");
         },
         false},
        {"without the agent's keys",
         [](const QString& path) {
             perch::test::writePlist(
                 path, perch::Value(perch::Dictionary{
                           {"CFBundleExecutable", perch::Value("PerchAgent")},
                           {"CFBundleIdentifier", perch::Value("org.perch.PerchAgent")}}));
         },
         false},
    };
    setScanner(0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        perch::test::BundleTree other;
        const QString agent = other.makeStandardLayout();
        // The file is changed before the bundle is opened and the controller started, so neither
        // can see the earlier contents.
        c.damage(agent + "/Contents/Info.plist");
        ownBundle = perch::test::BundleTree::bundleAt(agent);
        perch::test::useDataSources();
        auto controller = startController();
        EXPECT_EQ(controller->watcher().connectErr(), c.usable ? 0 : -1);
        EXPECT_EQ(controller->menu().statusItem()->toolTip().isEmpty(), !c.usable);
        EXPECT_EQ(controller->link().target().has_value(), c.usable);
        EXPECT_EQ(controller->locator().getMainAppPath().isEmpty(), !c.usable);
        // Polling runs even where the connection result is -1.
        EXPECT_TRUE(controller->watcher().isPolling());
    }
}

TEST_F(AgentTest, MainApplicationRunningAtStartIsMarkedAndItsEndSeen) {
    perch::test::startBundleProgram(tree.mainAppPath());
    ASSERT_TRUE(log.waitForStarts(1));
    auto controller = startController();
    EXPECT_TRUE(controller->state().mOpenAppStatus);
    log.endAll();
    EXPECT_TRUE(perch::test::waitFor([&] { return !controller->state().mOpenAppStatus; }));
    EXPECT_FALSE(app.isTerminating()); // the show-icon flag is on
}

TEST_F(AgentTest, EndOfApplications) {
    struct Case {
        const char* name;
        // nullopt is a notification without user information, an empty map one that lacks just the
        // path; both must be ignored.
        std::optional<QVariantMap> userInfo;
        bool showIcon;
        bool clears;
        // Whether the agent quits too, which takes both the main application's path and the
        // show-icon flag being off.
        bool terminates;
    };
    const QString mainApp = tree.mainAppPath();
    const Case cases[] = {
        {"no user information", std::nullopt, true, false, false},
        {"no application path", QVariantMap{}, true, false, false},
        {"another application",
         QVariantMap{{Workspace::kApplicationPath, "/Applications/Other.app"}}, false, false,
         false},
        {"main application, show icon on", QVariantMap{{Workspace::kApplicationPath, mainApp}},
         true, true, false},
        {"main application, show icon off", QVariantMap{{Workspace::kApplicationPath, mainApp}},
         false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        perch::Application application;
        auto controller = startController();
        // The running mark, scan mode 4 and button status 2 all differ from their reset values, so
        // a reset can be told from values left alone.
        state->mOpenAppStatus = true;
        controller->link().setScanModeNum(4);
        controller->watcher().checkScannerAction(3, 2);
        state->mShowIcnLogInPC = c.showIcon;

        // Called directly, without a process that ends. In the last case the path matches and the
        // icon is off: the mark goes false, scan mode 4 and button status 2 become 0, and the
        // application is terminating.
        controller->didTerminateApp(Notification{c.userInfo});

        EXPECT_EQ(controller->state().mOpenAppStatus, !c.clears);
        EXPECT_EQ(controller->link().scanModeNum(), c.clears ? 0 : 4);
        EXPECT_EQ(controller->watcher().buttonStatus(), c.clears ? 0u : 2u);
        // The connection result outlives the main application: 3 stays in the cleared cases too.
        EXPECT_EQ(controller->watcher().connectErr(), 3);
        EXPECT_EQ(application.isTerminating(), c.terminates);
        EXPECT_TRUE(controller->watcher().isPolling());
    }
}

TEST_F(AgentTest, MainApplicationEndingBeforeItsStatusQueryResumesPolling) {
    // A main application that ends at once, before it could send its status query.
    perch::test::BundleTree::silenceMainApp(tree.mainAppPath(), true);
    setScanner(0, 0);
    auto controller = startController();
    setScanner(0, 1);
    ASSERT_TRUE(log.waitForStarts(1));
    // The launch stops polling, and with no status query to come, the end of the process has to
    // start it again.
    EXPECT_TRUE(perch::test::waitFor([&] { return controller->watcher().isPolling(); }));
    EXPECT_FALSE(controller->state().mOpenAppStatus);
    // The press the scanner still reports counts as a change again.
    EXPECT_TRUE(log.waitForStarts(2));
    setScanner(0, 0);
}

TEST_F(AgentTest, SleepWakeAndPowerOffFromLogind) {
    perch::test::FakeLogind logind;
    ASSERT_TRUE(logind.isActive()) << logind.errorMessage().toStdString();
    setScanner(0, 0);
    auto controller = startController();

    // true announces the sleep and false the wake; both travel over the bus, so each effect is
    // awaited.
    logind.emitPrepareForSleep(true);
    ASSERT_TRUE(perch::test::waitFor([&] { return !controller->watcher().isPolling(); }));
    logind.emitPrepareForSleep(false);
    ASSERT_TRUE(perch::test::waitFor([&] { return controller->watcher().isPolling(); }));

    // A launch is pending (the main application never reports in): sleep and wake switch polling
    // off and on all the same.
    perch::test::BundleTree::silenceMainApp(tree.mainAppPath(), false);
    setScanner(0, 1);
    ASSERT_TRUE(log.waitForStarts(1));
    ASSERT_FALSE(controller->watcher().isPolling());
    // Polling is off already because of the launch, so it can't show that the sleep signal
    // arrived. The spy does.
    QSignalSpy slept(&Workspace::shared(), &Workspace::willSleep);
    logind.emitPrepareForSleep(true);
    ASSERT_TRUE(perch::test::waitFor([&] { return slept.count() == 1; }));
    EXPECT_FALSE(controller->watcher().isPolling());
    logind.emitPrepareForSleep(false);
    EXPECT_TRUE(perch::test::waitFor([&] { return controller->watcher().isPolling(); }));

    logind.emitPrepareForShutdown(true);
    EXPECT_TRUE(perch::test::waitFor([&] { return app.isTerminating(); }));
}

TEST_F(AgentTest, TimerSwitching) {
    auto controller = startController();
    ASSERT_TRUE(controller->watcher().isPolling());
    const QTimer* timer = pollingTimer(*controller);
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());
    // Starting again while polling keeps the present timer, as the unchanged pointer shows; a
    // second one would add ticks of its own.
    controller->watcher().runTimer();
    EXPECT_EQ(pollingTimer(*controller), timer);
    controller->watcher().terminateTimer();
    EXPECT_FALSE(controller->watcher().isPolling());
    EXPECT_EQ(pollingTimer(*controller), nullptr);
    controller->watcher().terminateTimer();
    EXPECT_FALSE(controller->watcher().isPolling());
}

TEST_F(AgentTest, WatchingSwitch) {
    struct Case {
        bool mainAppRunning;
        bool flag;
        bool watching;
    };
    // Watching is off in one of the four combinations: it equals !mainAppRunning || flag. With the
    // application running and the flag off, that is false || false.
    const Case cases[] = {
        {false, false, true}, {false, true, true}, {true, false, false}, {true, true, true}};
    auto controller = startController();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "running " << c.mainAppRunning << " flag " << c.flag);
        state->mOpenAppStatus = c.mainAppRunning;
        state->mIsValidWatchingDeviceBtn = c.flag;
        EXPECT_EQ(controller->state().isValidWatchingDeviceBtn(), c.watching);
    }
}

TEST_F(AgentTest, TicksReadNothingWhileWatchingIsOff) {
    setScanner(0, 0);
    auto controller = startController();
    state->mOpenAppStatus = true;
    state->mIsValidWatchingDeviceBtn = false;
    // Both values differ from the 0 read at start-up, so a single read would show in the checks
    // below.
    setScanner(5, 3);
    // Ticks go on while watching is off; three of them pass without reading the device.
    ASSERT_TRUE(waitForTicks(*controller, 3));
    EXPECT_EQ(controller->watcher().connectErr(), 0);
    EXPECT_EQ(controller->watcher().buttonStatus(), 0u);
    // The main application's end makes the device read again, the flag still off.
    controller->didTerminateApp(
        Notification{QVariantMap{{Workspace::kApplicationPath, tree.mainAppPath()}}});
    EXPECT_FALSE(controller->state().mIsValidWatchingDeviceBtn);
    // With the running mark cleared, watching is on whatever the flag says, and a later tick reads
    // the 5.
    EXPECT_TRUE(perch::test::waitFor([&] { return controller->watcher().connectErr() == 5; }));
}

TEST_F(AgentTest, QuitSequence) {
    perch::test::FakeLogind logind;
    auto controller = startController();
    // The application object tells its delegate of the end, which is how terminate reaches the
    // controller's clean-up.
    app.setDelegate(controller.get());
    app.terminate();
    EXPECT_TRUE(app.isTerminating());
    EXPECT_FALSE(controller->watcher().isPolling());
    EXPECT_EQ(controller->menu().statusMenu(), nullptr);
    EXPECT_FALSE(controller->link().target().has_value());
    // The notifications are gone: a wake no longer starts polling.
    QSignalSpy woke(&Workspace::shared(), &Workspace::didWake);
    logind.emitPrepareForSleep(false);
    // Waiting for the spy shows that the wake did arrive; otherwise polling being off would prove
    // nothing.
    ASSERT_TRUE(perch::test::waitFor([&] { return woke.count() == 1; }));
    EXPECT_FALSE(controller->watcher().isPolling());
}

} // namespace
