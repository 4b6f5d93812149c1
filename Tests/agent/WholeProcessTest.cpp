// The built agent started from a staged bundle tree, watched from outside. A program of its own:
// no controller of this process may own the agent's bus name meanwhile.
#include "AgentFixture.h"

#include "AgentProcess.h"
#include "ChildProcess.h"
#include "RunIdentifiers.h"
#include "platform/system/ProcessManager.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>

namespace {

class WholeProcessTest : public AgentTest {
protected:
    void TearDown() override {
        for (QProcess* agent : agents) {
            perch::test::endChild(*agent);
            delete agent;
        }
    }

    QProcess* startAgent(const QString& bundle,
                         QProcess::ProcessChannelMode output = QProcess::ForwardedChannels) {
        auto* agent = new QProcess;
        EXPECT_TRUE(perch::test::startAgentProcess(*agent, bundle, perch::test::agentEnvironment(),
                                                   output));
        agents.push_back(agent);
        return agent;
    }

    std::vector<QProcess*> agents;
};

// Up and owning the bus name identifier: from here on, any copy that starts finds it.
bool ownsName(const QProcess* agent, const QString& identifier) {
    return perch::test::waitFor([agent, identifier] {
        return QDBusConnection::sessionBus().interface()->servicePid(identifier).value() ==
               static_cast<uint>(agent->processId());
    });
}

bool ownsAgentName(const QProcess* agent) {
    return ownsName(agent, perch::test::agentIdentifier());
}

TEST_F(WholeProcessTest, SecondCopyFromAnotherFolderEndsAtOnceWithStatusZero) {
    perch::test::setScanner(0, 0);
    QProcess* first = startAgent(agentPath);
    ASSERT_TRUE(ownsAgentName(first));
    QProcess* second = startAgent(tree.makeAgent("Elsewhere/PerchAgent.app"));
    ASSERT_TRUE(perch::test::endsWithStatusZero(*second, 5000));
    EXPECT_EQ(first->state(), QProcess::Running);
}

// A second autostart entry or a double click: the same program again. It stands aside before it
// polls: a button held meanwhile launches the main application once.
TEST_F(WholeProcessTest, SecondAgentFromTheSamePlaceEndsAtOnceWithStatusZero) {
    perch::test::setScanner(0, 0);
    QProcess* first = startAgent(agentPath);
    ASSERT_TRUE(ownsAgentName(first));
    perch::test::setScanner(0, 1);
    ASSERT_TRUE(log.waitForStarts(1));
    QProcess* second = startAgent(agentPath, QProcess::MergedChannels);
    ASSERT_TRUE(perch::test::endsWithStatusZero(*second, 5000));
    EXPECT_EQ(first->state(), QProcess::Running);
    // The second never launched: it tells of every launch before it could end.
    const QString secondLog = QString::fromUtf8(second->readAll());
    EXPECT_FALSE(secondLog.contains("perch.launch")) << secondLog.toStdString();
    // Nor did the first again, polling once more since the main application reported in.
    ASSERT_TRUE(perch::test::waitForAgentTicks(
        perch::test::agentStatus().value("Ticks").toULongLong() + 2));
    EXPECT_EQ(log.startedPids().size(), 1u);
    perch::test::setScanner(0, 0);
}

// Another agent with a main application, under identifiers other than the staged ones (and of
// this run too), as a user's own agent carries the build's: each starts while the other runs, and
// both stay.
TEST_F(WholeProcessTest, AgentsOfOtherIdentifiersRunSideBySide) {
    perch::test::setScanner(0, 0);
    const QString otherAgent = perch::test::agentIdentifier() + QStringLiteral(".beside");
    perch::test::BundleTree other;
    other.makeCopy("Installed/PerchScan.app", QStringLiteral(PERCH_CONTRACT_APP),
                   perch::test::mainAppIdentifier() + QStringLiteral(".beside"));
    const QString otherPath =
        other.makeCopy("Installed/PerchScan.app/Contents/Library/LoginItems/PerchAgent.app",
                       QStringLiteral(PERCH_AGENT_APP), otherAgent);

    QProcess* staged = startAgent(agentPath);
    ASSERT_TRUE(ownsAgentName(staged));
    QProcess* beside = startAgent(otherPath);
    EXPECT_TRUE(ownsName(beside, otherAgent));

    // Started again while the other runs, the staged agent runs again.
    staged->terminate();
    ASSERT_TRUE(perch::test::endsWithStatusZero(*staged, 5000));
    QProcess* again = startAgent(agentPath);
    EXPECT_TRUE(ownsAgentName(again));
    EXPECT_EQ(beside->state(), QProcess::Running);
}

TEST_F(WholeProcessTest, ButtonPressLaunchesTheMainApplicationAndSigtermQuits) {
    perch::test::setScanner(0, 0);
    QProcess* agent = startAgent(agentPath);
    ASSERT_TRUE(perch::test::waitForAgentTicks(1)); // past the start-up drain
    perch::test::setScanner(0, 1);
    ASSERT_TRUE(log.waitForStarts(1));
    const pid_t mainApp = log.startedPids().front();
    EXPECT_EQ(perch::ProcessManager::information(mainApp)->executable,
              (tree.mainAppPath() + "/Contents/MacOS/PerchScan").toStdString());

    agent->terminate();
    EXPECT_TRUE(perch::test::endsWithStatusZero(*agent, 5000));
}

} // namespace
