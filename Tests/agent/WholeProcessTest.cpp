// The built agent started from a staged bundle tree, watched from outside. A program of its own:
// no controller of this process may own the agent's bus name meanwhile.
#include "AgentFixture.h"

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
            if (agent->state() != QProcess::NotRunning) {
                agent->terminate();
                agent->waitForFinished(5000);
            }
            delete agent;
        }
    }

    QProcess* startAgent(const QString& bundle) {
        auto* agent = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("PERCH_DATA_SOURCES_DIR", PERCH_DATA_SOURCES);
        agent->setProcessEnvironment(env);
        agent->setProcessChannelMode(QProcess::ForwardedChannels);
        agent->start(bundle + "/Contents/MacOS/PerchAgent", {});
        EXPECT_TRUE(agent->waitForStarted());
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
    ASSERT_TRUE(second->waitForFinished(5000));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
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
    ASSERT_TRUE(agent->waitForFinished(5000));
    EXPECT_EQ(agent->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(agent->exitCode(), 0);
}

} // namespace
