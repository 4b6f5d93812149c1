/*
 * Checks which running processes keep the agent from starting. A process that carries the main
 * application's or the agent's identifier is an obstacle when it runs from elsewhere, while the
 * main application at its located path is not; processes of other users are left out of the
 * listing. Real programs started from staged bundles must show in the log before the scan, and a
 * fake process table supplies entries that can't be made for real. Two tests also pin how the
 * executable's path is read when it ends in the kernel's mark for deleted files.
 */
#include "AgentFixture.h"
#include "FakeProcessTable.h"
#include "agent/SingleInstanceCheck.h"

#include "platform/system/ProcessManager.h"

#include <QFile>
#include <QProcess>

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace {

using perch::Dictionary;
using perch::ProcessManager;
using perch::Value;

const QString kProgram = QStringLiteral(PERCH_CONTRACT_APP "/Contents/MacOS/PerchScan");

class SingleInstanceTest : public AgentTest {
protected:
    // A harmless long-running program in a bundle that carries identifier, at relativePath.
    pid_t startCarrying(const QString& relativePath, const std::string& identifier) {
        // The program is the same whatever the identifier, so the scan can tell who it is just
        // from this Info.plist.
        const QString bundle =
            tree.makeBundle(relativePath,
                            Value(Dictionary{{"CFBundleExecutable", Value("PerchScan")},
                                             {"CFBundleIdentifier", Value(identifier)}}),
                            kProgram);
        // The log keeps earlier starts: with one there already, this waits for two, where a fixed
        // count of one would be met at once.
        const auto before = log.startedPids().size();
        const pid_t pid = perch::test::startBundleProgram(bundle);
        // EXPECT, since googletest's ASSERT macros return without a value and do not compile in a
        // function that returns one.
        EXPECT_TRUE(log.waitForStarts(static_cast<int>(before) + 1));
        return pid;
    }

    // The single-instance test of the agent the fixture stages.
    bool isAppLaunched() const {
        const perch::agent::MainAppLocator locator(ownBundle);
        return perch::agent::SingleInstanceCheck(locator).isAppLaunched();
    }
    bool isAppLaunched(const perch::ProcessManager::Table& processes) const {
        const perch::agent::MainAppLocator locator(ownBundle);
        return perch::agent::SingleInstanceCheck(locator).isAppLaunched(processes);
    }
};

TEST_F(SingleInstanceTest, NothingElseRunning) { EXPECT_FALSE(isAppLaunched()); }

TEST_F(SingleInstanceTest, MainApplicationAtItsLocatedPathIsNoObstacle) {
    const pid_t pid = perch::test::startBundleProgram(tree.mainAppPath());
    ASSERT_TRUE(log.waitForStarts(1));
    EXPECT_FALSE(isAppLaunched());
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
        EXPECT_TRUE(isAppLaunched());
        perch::test::endProcess(pid);
        // The answer follows the live processes: once the copy has ended, nothing stands in the
        // way.
        EXPECT_FALSE(isAppLaunched());
    }
}

TEST_F(SingleInstanceTest, ProcessesThatCannotBeMadeForReal) {
    // The main application's identifier without an executable entry counts as a copy.
    perch::test::FakeProcessTable withoutExecutable;
    // With no path to compare with the located one, the identifier decides.
    withoutExecutable.add(
        ProcessManager::Information{std::nullopt, std::string("org.perch.PerchScan")});
    EXPECT_TRUE(isAppLaunched(withoutExecutable));

    // A process without information is passed over.
    perch::test::FakeProcessTable withoutInformation;
    withoutInformation.add(std::nullopt);
    EXPECT_FALSE(isAppLaunched(withoutInformation));
}

// The processes of another user never count, whatever a privileged agent could read of them.
TEST_F(SingleInstanceTest, AnotherUsersProcessesAreNotListed) {
    const std::string mainAppProgram =
        (tree.mainAppPath() + "/Contents/MacOS/PerchScan").toStdString();
    // The number just has to differ from the own user's; no such account need exist.
    const uid_t otherUser = getuid() + 1;
    perch::test::FakeProcessTable processes;
    const pid_t copy = processes.add(
        ProcessManager::Information{"/opt/Copy/PerchScan.app/Contents/MacOS/PerchScan",
                                    std::string("org.perch.PerchScan")},
        otherUser);
    const pid_t atLocatedPath = processes.add(
        ProcessManager::Information{mainAppProgram, std::string("org.perch.PerchScan")}, otherUser);
    EXPECT_EQ(ProcessManager::processes(processes), std::vector<pid_t>{});
    EXPECT_FALSE(isAppLaunched(processes));

    // The same entries as the user's own do count.
    const pid_t own = processes.add(ProcessManager::Information{
        "/opt/Copy/PerchScan.app/Contents/MacOS/PerchScan", std::string("org.perch.PerchScan")});
    EXPECT_EQ(ProcessManager::processes(processes), std::vector<pid_t>{own});
    EXPECT_TRUE(isAppLaunched(processes));
    EXPECT_NE(copy, own);
    EXPECT_NE(atLocatedPath, own);
}

// Upgraded in place while it runs, the main application's program file is replaced: /proc shows
// the old one as deleted. It is still the main application from its located path.
TEST_F(SingleInstanceTest, MainApplicationUpgradedInPlaceWhileItRuns) {
    const QString program = tree.mainAppPath() + "/Contents/MacOS/PerchScan";
    const pid_t pid = perch::test::startBundleProgram(tree.mainAppPath());
    ASSERT_TRUE(log.waitForStarts(1));
    // The running process keeps the removed file in use, while a new one takes its path. Removal
    // comes first because QFile::copy does not overwrite.
    ASSERT_TRUE(QFile::remove(program));
    ASSERT_TRUE(QFile::copy(kProgram, program));
    char link[64];
    std::snprintf(link, sizeof link, "/proc/%d/exe", static_cast<int>(pid));
    // Makes sure the kernel's mark is really there; without it the next checks would pass without
    // testing its removal.
    ASSERT_TRUE(QFile::symLinkTarget(link).endsWith(" (deleted)"));

    const auto information = ProcessManager::information(pid);
    ASSERT_TRUE(information.has_value());
    // The mark is taken off: "PerchScan (deleted)" is reported as "PerchScan", which matches the
    // located path again.
    EXPECT_EQ(information->executable, program.toStdString());
    EXPECT_EQ(information->bundleIdentifier, std::string("org.perch.PerchScan"));
    EXPECT_FALSE(isAppLaunched());
    auto controller = startController();
    EXPECT_TRUE(controller->state().mOpenAppStatus);
    perch::test::endProcess(pid);
}

// A program whose file really bears the kernel's mark keeps its name.
TEST_F(SingleInstanceTest, ProgramNamedLikeTheDeletedMark) {
    // Here the ending belongs to the file's own name, so cutting it off would name a file that
    // does not exist.
    const QString bundle =
        tree.makeBundle("Odd.app",
                        Value(Dictionary{{"CFBundleExecutable", Value("PerchScan (deleted)")},
                                         {"CFBundleIdentifier", Value("org.example.Odd")}}),
                        kProgram);
    const pid_t pid = perch::test::startBundleProgram(bundle);
    ASSERT_TRUE(log.waitForStarts(1));
    const auto information = ProcessManager::information(pid);
    ASSERT_TRUE(information.has_value());
    EXPECT_EQ(information->executable,
              (bundle + "/Contents/MacOS/PerchScan (deleted)").toStdString());
    perch::test::endProcess(pid);
}

TEST_F(SingleInstanceTest, WithoutMainApplicationOnlyTheAgentIsTested) {
    perch::test::BundleTree alone;
    // No application encloses this agent, so the locator finds none and a copy of the main
    // application is no obstacle.
    ownBundle = perch::test::BundleTree::bundleAt(alone.makeAgent("Loose/PerchAgent.app"));
    const pid_t mainAppCopy = startCarrying("Copy/PerchScan.app", "org.perch.PerchScan");
    EXPECT_FALSE(isAppLaunched());
    // Started while the other copy still runs, so the change from false to true is due to the
    // agent's copy.
    const pid_t agentCopy = startCarrying("Copy/PerchAgent.app", "org.perch.PerchAgent");
    EXPECT_TRUE(isAppLaunched());
    perch::test::endProcess(mainAppCopy);
    perch::test::endProcess(agentCopy);
}

TEST_F(SingleInstanceTest, ProcessesEndingDuringTheScanAreHarmless) {
    // Short-lived processes come and go while the scan reads /proc.
    std::vector<QProcess*> churn;
    for (int i = 0; i < 40; ++i) {
        auto* p = new QProcess;
        // start returns without waiting for the shell to end, so the scan below can meet a process
        // that vanishes between being listed and being read.
        p->start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exit 0")});
        churn.push_back(p);
        EXPECT_FALSE(isAppLaunched());
    }
    for (QProcess* p : churn) {
        // Waits first, because deleting a QProcess kills a program that still runs.
        p->waitForFinished();
        delete p;
    }
}

} // namespace
