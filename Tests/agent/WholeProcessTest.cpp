// The built agent started from a staged bundle tree, watched from outside. A program of its own:
// no controller of this process may own the agent's bus name meanwhile.
#include "AgentFixture.h"

#include "AgentProcess.h"
#include "ChildProcess.h"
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

// Up and owning the agent's name: from here on, any copy that starts finds it.
bool ownsAgentName(const QProcess* agent) {
    return perch::test::waitFor([agent] {
        return QDBusConnection::sessionBus()
                   .interface()
                   ->servicePid("org.perch.PerchAgent")
                   .value() == static_cast<uint>(agent->processId());
    });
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
