#include "AgentFixture.h"

#include "ProcessManager.h"

#include <QProcess>

namespace {

using perch::Dictionary;
using perch::ProcessManager;
using perch::Value;

const QString kProgram = QStringLiteral(PERCH_SCAN_APP "/Contents/MacOS/PerchScan");

class SingleInstanceTest : public AgentTest {
protected:
    void TearDown() override { ProcessManager::clearFakesForTesting(); }

    // A harmless long-running program in a bundle that carries identifier, at relativePath.
    pid_t startCarrying(const QString& relativePath, const std::string& identifier) {
        const QString bundle =
            tree.makeBundle(relativePath,
                            Value(Dictionary{{"CFBundleExecutable", Value("PerchScan")},
                                             {"CFBundleIdentifier", Value(identifier)}}),
                            kProgram);
        const auto before = log.startedPids().size();
        const pid_t pid = perch::test::startBundleProgram(bundle);
        EXPECT_TRUE(log.waitForStarts(static_cast<int>(before) + 1));
        return pid;
    }
};

TEST_F(SingleInstanceTest, NothingElseRunning) { EXPECT_FALSE(PerchApp_Utility::isAppLaunched()); }

TEST_F(SingleInstanceTest, MainApplicationAtItsLocatedPathIsNoObstacle) {
    const pid_t pid = perch::test::startBundleProgram(tree.mainAppPath());
    ASSERT_TRUE(log.waitForStarts(1));
    EXPECT_FALSE(PerchApp_Utility::isAppLaunched());
    perch::test::endProcess(pid);
}

TEST_F(SingleInstanceTest, CopiesFromElsewhereAreObstacles) {
    struct Case {
        const char* name;
        QString path;
        std::string identifier;
    };
    const Case cases[] = {
        {"main application from another folder", "Copy/PerchScan.app", "org.perch.PerchScan"},
        {"agent from another folder", "Copy/PerchAgent.app", "org.perch.PerchAgent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const pid_t pid = startCarrying(c.path, c.identifier);
        EXPECT_TRUE(PerchApp_Utility::isAppLaunched());
        perch::test::endProcess(pid);
        EXPECT_FALSE(PerchApp_Utility::isAppLaunched());
    }
}

TEST_F(SingleInstanceTest, ProcessesThatCannotBeMadeForReal) {
    // The main application's identifier without an executable entry counts as a copy.
    ProcessManager::addFakeForTesting(
        ProcessManager::Information{std::nullopt, std::string("org.perch.PerchScan")});
    EXPECT_TRUE(PerchApp_Utility::isAppLaunched());
    ProcessManager::clearFakesForTesting();

    // A process without information is passed over.
    ProcessManager::addFakeForTesting(std::nullopt);
    EXPECT_FALSE(PerchApp_Utility::isAppLaunched());
}

TEST_F(SingleInstanceTest, WithoutMainApplicationOnlyTheAgentIsTested) {
    perch::test::BundleTree alone;
    alone.makeMain(alone.makeAgent("Loose/PerchAgent.app"));
    const pid_t mainAppCopy = startCarrying("Copy/PerchScan.app", "org.perch.PerchScan");
    EXPECT_FALSE(PerchApp_Utility::isAppLaunched());
    const pid_t agentCopy = startCarrying("Copy/PerchAgent.app", "org.perch.PerchAgent");
    EXPECT_TRUE(PerchApp_Utility::isAppLaunched());
    perch::test::endProcess(mainAppCopy);
    perch::test::endProcess(agentCopy);
}

TEST_F(SingleInstanceTest, ProcessesEndingDuringTheScanAreHarmless) {
    // Short-lived processes come and go while the scan reads /proc.
    std::vector<QProcess*> churn;
    for (int i = 0; i < 40; ++i) {
        auto* p = new QProcess;
        p->start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exit 0")});
        churn.push_back(p);
        EXPECT_FALSE(PerchApp_Utility::isAppLaunched());
    }
    for (QProcess* p : churn) {
        p->waitForFinished();
        delete p;
    }
}

} // namespace
