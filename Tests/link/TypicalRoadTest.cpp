// The typical road, end to end, with the built agent as a process of its own started from a
// staged bundle tree: a button press launches the main application, which asks why; changes
// follow it as connect events; the agent's end asks it to quit.
#include "AgentProcess.h"
#include "BundleTree.h"
#include "MainAppLog.h"
#include "Scanner.h"
#include "TestSupport.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace perch::test {
namespace {

// Starting up, launching and quitting all take well under this.
constexpr int kPatienceMs = 30000;

TEST(TypicalRoadTest, ButtonPressLaunchStatusConnectEventsAndQuit) {
    BundleTree tree;
    const QString agentPath = tree.makeStandardLayout();
    MainAppLog log;
    setScanner(0, 0);

    QProcess agent;
    ASSERT_TRUE(startAgentProcess(agent, agentPath));
    ASSERT_TRUE(waitFor(agentOwnsItsName, kPatienceMs));

    // The button: the agent launches the main application, which asks why it was started.
    setScanner(0, 1);
    ASSERT_TRUE(log.waitForStarts(1, kPatienceMs));
    EXPECT_TRUE(log.waitForLine(QStringLiteral("launch type=2 data=1"), kPatienceMs));

    // From then on every change goes to the main application.
    setScanner(0, 2);
    EXPECT_TRUE(log.waitForLine(
        QStringLiteral("event thZB/Cnct Parm:shor:0 PmSt:long:2 PmLa:long:1"), kPatienceMs));
    unplugScanner();
    EXPECT_TRUE(log.waitForLine(
        QStringLiteral("event thZB/Cnct Parm:shor:-1 PmSt:long:0 PmLa:long:1"), kPatienceMs));

    // The session ends the agent: it asks the main application to quit, which does.
    agent.terminate();
    ASSERT_TRUE(endsWithStatusZero(agent, kPatienceMs));
    EXPECT_TRUE(log.waitForLine(QStringLiteral("event aevt/quit"), kPatienceMs));
    EXPECT_TRUE(log.waitForLine(QStringLiteral("quit"), kPatienceMs));
    const pid_t mainApp = log.startedPids().front();
    EXPECT_TRUE(waitFor([&] { return !processRuns(mainApp); }, kPatienceMs));

    EXPECT_EQ(log.startedPids().size(), 1u);
    const QStringList expected = {
        QStringLiteral("started pid=%1").arg(mainApp),
        QStringLiteral("launch type=2 data=1"),
        QStringLiteral("event thZB/Cnct Parm:shor:0 PmSt:long:2 PmLa:long:1"),
        QStringLiteral("event thZB/Cnct Parm:shor:-1 PmSt:long:0 PmLa:long:1"),
        QStringLiteral("event aevt/quit"),
        QStringLiteral("quit"),
    };
    EXPECT_EQ(log.lines(), expected);
}

} // namespace
} // namespace perch::test
