// Which processes the agent takes for the main application: the one it launched, those found
// running from the main application's bundle at start, and every sender of a status query,
// whatever program they run. The main application has ended once all of them have.
#include "LinkFixture.h"

#include "Workspace.h"

#include <QFile>
#include <QTest>

namespace perch::test {
namespace {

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
    ASSERT_FALSE(controller->openAppStatus());

    // Started by the user, not by the agent: only its status query tells the agent of it.
    const pid_t byUser = startBundleProgram(tree.mainAppPath());
    ASSERT_TRUE(waitFor([&] { return controller->openAppStatus(); }));
    EXPECT_EQ(mainAppProcesses(tree.mainAppPath()), QList<pid_t>{byUser});
    endProcess(byUser);
    ASSERT_TRUE(waitFor([&] { return !controller->openAppStatus(); }));

    // So a press launches it again; the launched process is the main application too.
    setScanner(0, 1);
    ASSERT_TRUE(log.waitForStarts(2));
    ASSERT_TRUE(waitFor([&] { return controller->openAppStatus(); }));
    const pid_t launched = log.startedPids().back();
    EXPECT_EQ(mainAppProcesses(tree.mainAppPath()), QList<pid_t>{launched});
    endProcess(launched);
    EXPECT_TRUE(waitFor([&] { return !controller->openAppStatus(); }));
    setScanner(0, 0);
}

TEST_F(LinkTest, StatusQueryFromAnotherProcess) {
    auto controller = startController();

    // A tool that asks and ends: the agent takes the main application as running for as long as
    // the tool runs, then as ended.
    ASSERT_EQ(perchctlSend({"org.perch.PerchAgent", "evCT", "CkSt"}).exitCode, 0);
    EXPECT_TRUE(waitFor([&] { return !controller->openAppStatus(); }));
    EXPECT_TRUE(mainAppProcesses(tree.mainAppPath()).isEmpty());

    // While the main application runs, the tool's end is not the main application's end.
    const pid_t mainApp = startMainApp();
    ASSERT_GT(mainApp, 0);
    ASSERT_TRUE(controller->openAppStatus());
    ASSERT_EQ(perchctlSend({"org.perch.PerchAgent", "evCT", "CkSt"}).exitCode, 0);
    QTest::qWait(500);
    EXPECT_TRUE(controller->openAppStatus());
    EXPECT_EQ(mainAppProcesses(tree.mainAppPath()), QList<pid_t>{mainApp});
    endMainApps();
    EXPECT_FALSE(controller->openAppStatus());
}

} // namespace
} // namespace perch::test
