// The built agent started from a staged bundle tree with PerchSANE.ds as its data source, over the
// real libsane and the test backend: a press starts the main application, a release reaches it,
// and a backend that hangs holds up neither the agent nor its end.
#include "SaneTestBackend.h"

#include "AgentProcess.h"
#include "BundleTree.h"
#include "ChildProcess.h"
#include "MainAppLog.h"
#include "ScopedEnvironment.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>

namespace perch::test {
namespace {

// Starting up, launching and quitting all take well under this.
constexpr int kPatienceMs = 30000;

class SaneAgentProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        tree.makeMainApp(QStringLiteral("Applications/PerchScan.app"));
        agentPath = tree.makeAgent(
            QStringLiteral("Applications/PerchScan.app/Contents/Library/LoginItems/PerchAgent.app"),
            {{"QMDataSourceName", Value("PerchSANE.ds")}});
    }
    void TearDown() override { endChild(agent); }

    SaneTestBackend backend;
    BundleTree tree;
    MainAppLog log;
    QString agentPath;
    QProcess agent;
};

TEST_F(SaneAgentProcessTest, PressLaunchesTheMainApplicationAndTheReleaseReachesIt) {
    backend.setDevices("device a\noption scan bool\n");
    const ScopedEnvironment device("PERCH_SANE_DEVICE", QStringLiteral("perchtest:a"));
    ASSERT_TRUE(startAgentProcess(agent, agentPath));
    ASSERT_TRUE(waitFor(agentOwnsItsName, kPatienceMs));
    ASSERT_TRUE(waitFor([this] { return backend.log().contains("open a"); }, kPatienceMs));

    backend.setDevices("device a\noption scan bool\npress scan\n");
    ASSERT_TRUE(log.waitForStarts(1, kPatienceMs));
    EXPECT_TRUE(log.waitForLine(QStringLiteral("launch type=2 data=1"), kPatienceMs));

    backend.setDevices("device a\noption scan bool\n");
    EXPECT_TRUE(log.waitForLine(
        QStringLiteral("event thZB/Cnct Parm:shor:0 PmSt:long:0 PmLa:long:1"), kPatienceMs));

    agent.terminate();
    ASSERT_TRUE(endsWithStatusZero(agent, kPatienceMs));
    // The agent's end closed the device and ended SANE.
    const QStringList backendLog = backend.log();
    ASSERT_GE(backendLog.size(), 2);
    EXPECT_EQ(backendLog.mid(backendLog.size() - 2), (QStringList{"close a", "exit"}));
}

// At its end the agent gives the data source's thread the shipped grace of half a second, and
// says why it stopped waiting.
TEST_F(SaneAgentProcessTest, BackendHangingInOpenHoldsUpNeitherTheAgentNorItsEnd) {
    backend.setDevices("device a\noption scan bool\nhang-open\n");
    // Its standard error read here, the rest passed through.
    agent.setProcessEnvironment(agentEnvironment());
    agent.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    agent.start(agentPath + QStringLiteral("/Contents/MacOS/PerchAgent"), {});
    ASSERT_TRUE(agent.waitForStarted());
    // Up, past its start-up readings, owning its name while the backend hangs.
    ASSERT_TRUE(waitFor(agentOwnsItsName, kPatienceMs));
    ASSERT_TRUE(waitFor([this] { return backend.log().contains("init"); }, kPatienceMs));
    EXPECT_FALSE(backend.log().contains("open a"));

    QElapsedTimer sinceTerminate;
    sinceTerminate.start();
    agent.terminate();
    EXPECT_TRUE(endsWithStatusZero(agent, 5000));
    EXPECT_GE(sinceTerminate.elapsed(), 500);
    backend.setDevices({}); // lets the backend's wait end
    EXPECT_TRUE(agent.readAllStandardError().contains(
        "perch.sane: the watching thread does not end in time: a backend holds it"));
}

} // namespace
} // namespace perch::test
