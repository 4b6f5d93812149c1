// Which processes the agent takes for the main application: the one it launched, those found
// running from the main application's bundle at start, and every sender of a status query,
// whatever program they run. The main application has ended once all of them have.
#include "LinkFixture.h"

#include "platform/appleevents/AppleEventManager.h"
#include "platform/workspace/Workspace.h"

#include <QFile>

namespace perch::test {
namespace {

namespace ae = perch::ae;

// Makes the main application's program a script whose process goes on to run a program outside
// the bundle, as an interpreter does: it sends the status query from that process and stays.
void makeScriptMainApp(const QString& bundlePath) {
    const QString program = bundlePath + QStringLiteral("/Contents/MacOS/PerchScan");
    QFile::remove(program);
    QFile script(program);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\n"
                 "echo \"started pid=$$\" >>\"$PERCH_SCAN_LOG\"\n"
                 "exec '" LINK_CLIENT "' query-and-stay\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QList<pid_t> mainAppProcesses(const QString& mainAppPath) {
    return Workspace::shared().applicationProcesses(mainAppPath);
}

TEST_F(LinkTest, ScriptMainApplicationIsSeenToQuit) {
    makeScriptMainApp(tree.mainAppPath());
    auto controller = startController();
    ASSERT_FALSE(controller->state().mOpenAppStatus);

    // Started by the user, not by the agent: only its status query tells the agent of it.
    const pid_t byUser = startBundleProgram(tree.mainAppPath());
    ASSERT_TRUE(waitFor([&] { return controller->state().mOpenAppStatus; }));
    EXPECT_EQ(mainAppProcesses(tree.mainAppPath()), QList<pid_t>{byUser});
    endProcess(byUser);
    ASSERT_TRUE(waitFor([&] { return !controller->state().mOpenAppStatus; }));

    // So a press launches it again; the launched process is the main application too.
    setScanner(0, 1);
    ASSERT_TRUE(log.waitForStarts(2));
    ASSERT_TRUE(waitFor([&] { return controller->state().mOpenAppStatus; }));
    const pid_t launched = log.startedPids().back();
    EXPECT_EQ(mainAppProcesses(tree.mainAppPath()), QList<pid_t>{launched});
    endProcess(launched);
    EXPECT_TRUE(waitFor([&] { return !controller->state().mOpenAppStatus; }));
    setScanner(0, 0);
}

TEST_F(LinkTest, StatusQueryFromAnotherProcess) {
    auto controller = startController();

    // A tool that asks and ends: the agent takes the main application as running for as long as
    // the tool runs, then as ended.
    ASSERT_EQ(perchctlSend({"org.perch.PerchAgent", "evCT", "CkSt"}).exitCode, 0);
    EXPECT_TRUE(waitFor([&] { return !controller->state().mOpenAppStatus; }));
    EXPECT_TRUE(mainAppProcesses(tree.mainAppPath()).isEmpty());

    // While the main application runs, the tool's end is not the main application's end.
    const pid_t mainApp = startMainApp();
    ASSERT_GT(mainApp, 0);
    ASSERT_TRUE(controller->state().mOpenAppStatus);
    ASSERT_EQ(perchctlSend({"org.perch.PerchAgent", "evCT", "CkSt"}).exitCode, 0);
    // Once the tool's end is taken, only the main application's process is counted.
    EXPECT_TRUE(
        waitFor([&] { return mainAppProcesses(tree.mainAppPath()) == QList<pid_t>{mainApp}; }));
    EXPECT_TRUE(controller->state().mOpenAppStatus);
    endMainApps();
    EXPECT_FALSE(controller->state().mOpenAppStatus);
}

TEST_F(LinkTest, LaunchRequestsWhileTheMainApplicationStartsStartNoSecondCopy) {
    // The main application reports in only when the test says so.
    const ScopedEnvironment late("PERCH_SCAN_STATUS_QUERY", "0");
    auto controller = startController();
    const QString mainAppPath = tree.mainAppPath();
    ASSERT_TRUE(controller->watcher().launchMainApp());
    ASSERT_TRUE(log.waitForStarts(1));
    const pid_t launched = log.startedPids().front();

    // LaunchApp, a job, and a connect event that asks for a launch, while the launch is pending.
    EXPECT_TRUE(controller->watcher().launchMainApp());
    controller->link().setScanModeNum(7);
    EXPECT_TRUE(controller->watcher().launchMainApp());
    AppleEvent connect(ae::kClassPerch, ae::kConnect);
    connect.setParamDescriptor(ae::kAppStatus, AEDesc::withInt32(1));
    AppleEvent reply;
    controller->link().handleButtonAction(connect, reply);
    EXPECT_EQ(mainAppProcesses(mainAppPath), QList<pid_t>{launched});

    // It asks once its control interface is up.
    ASSERT_TRUE(waitFor([] { return callMainAppControl(QStringLiteral("QueryStatus"), {}) == 0; }));
    EXPECT_EQ(waitForNthLine(QStringLiteral("launch type="), 0),
              QStringLiteral("launch type=1 data=7"));
    ASSERT_TRUE(waitFor([&] { return controller->state().mOpenAppStatus; }));
    EXPECT_EQ(log.startedPids().size(), 1u);
    endMainApps();
}

TEST_F(LinkTest, AMainApplicationStartedByTheUserIsNotStartedAgain) {
    const ScopedEnvironment late("PERCH_SCAN_STATUS_QUERY", "0");
    auto controller = startController();
    const QString mainAppPath = tree.mainAppPath();
    // Started by the user after the agent and not reported in: only the process list shows it.
    const pid_t byUser = startBundleProgram(mainAppPath);
    ASSERT_GT(byUser, 0);
    ASSERT_TRUE(log.waitForStarts(1));

    EXPECT_TRUE(controller->watcher().launchMainApp());
    EXPECT_FALSE(controller->watcher().isPolling());
    EXPECT_EQ(mainAppProcesses(mainAppPath), QList<pid_t>{byUser});
    // Its end is seen, as a launched application's is: polling resumes.
    ASSERT_TRUE(endProcess(byUser));
    EXPECT_TRUE(waitFor([&] { return controller->watcher().isPolling(); }));
    EXPECT_EQ(log.startedPids().size(), 1u);
}

} // namespace
} // namespace perch::test
