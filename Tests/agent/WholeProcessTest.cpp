// The built agent started from a staged bundle tree, watched from outside. A program of its own:
// no controller of this process may own the agent's bus name meanwhile.
#include "AgentFixture.h"

#include "AgentProcess.h"
#include "ChildProcess.h"
#include "ProcessManager.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QTest>

namespace {

class WholeProcessTest : public AgentTest {
protected:
    void TearDown() override {
        for (QProcess* agent : agents) {
            perch::test::endChild(*agent);
            delete agent;
        }
    }

    QProcess* startAgent(const QString& bundle) {
        auto* agent = new QProcess;
        EXPECT_TRUE(perch::test::startAgentProcess(*agent, bundle));
        agents.push_back(agent);
        return agent;
    }

    std::vector<QProcess*> agents;
};

TEST_F(WholeProcessTest, SecondCopyFromAnotherFolderEndsAtOnceWithStatusZero) {
    perch::test::setScanner(0, 0);
    QProcess* first = startAgent(agentPath);
    // Up and owning its name: from here on, any copy that starts finds it.
    ASSERT_TRUE(perch::test::waitFor([first] {
        return QDBusConnection::sessionBus()
                   .interface()
                   ->servicePid("org.perch.PerchAgent")
                   .value() == static_cast<uint>(first->processId());
    }));
    QProcess* second = startAgent(tree.makeAgent("Elsewhere/PerchAgent.app"));
    ASSERT_TRUE(perch::test::endsWithStatusZero(*second, 5000));
    EXPECT_EQ(first->state(), QProcess::Running);
}

TEST_F(WholeProcessTest, ButtonPressLaunchesTheMainApplicationAndSigtermQuits) {
    perch::test::setScanner(0, 0);
    QProcess* agent = startAgent(agentPath);
    QTest::qWait(1000); // past the start-up drain
    perch::test::setScanner(0, 1);
    ASSERT_TRUE(log.waitForStarts(1));
    const pid_t mainApp = log.startedPids().front();
    EXPECT_EQ(perch::ProcessManager::information(mainApp)->executable,
              (tree.mainAppPath() + "/Contents/MacOS/PerchScan").toStdString());

    agent->terminate();
    EXPECT_TRUE(perch::test::endsWithStatusZero(*agent, 5000));
}

} // namespace
