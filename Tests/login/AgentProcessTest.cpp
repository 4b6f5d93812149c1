// The built agent as a process of its own, started from a staged bundle tree.
#include "LoginFixture.h"

#include "AgentProcess.h"
#include "platform/autostart/LoginItemsAE.h"

#include <QProcess>

#include <algorithm>
#include <string>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using perch::test::LoginTest;

// Starting up, quitting and watching a main application's end all take well under this.
constexpr int kPatienceMs = 30000;

// A bundle's built information with the bundle identifier made unique to this test program.
perch::Value withOwnIdentifier(const QString& builtBundle) {
    const perch::Value built = perch::test::BundleTree::builtInfo(builtBundle);
    perch::Dictionary info = built.asDictionary() ? *built.asDictionary() : perch::Dictionary{};
    for (auto& [key, value] : info)
        if (key == "CFBundleIdentifier" && value.isString())
            value = *value.asString() + ".login-test-" + std::to_string(getpid());
    return perch::Value(std::move(info));
}

class AgentProcessTest : public LoginTest {
protected:
    // The agent and the main application staged with bundle identifiers of their own: the agent
    // stands aside while a process with its or the main application's identifier runs from
    // another place, and other test programs run copies with the standard identifiers.
    void SetUp() override {
        LoginTest::SetUp();
        const QString built = QStringLiteral(PERCH_CONTRACT_APP);
        mMainApp = tree.makeBundle(QStringLiteral("Own/PerchScan.app"), withOwnIdentifier(built),
                                   built + QStringLiteral("/Contents/MacOS/PerchScan"),
                                   built + QStringLiteral("/Contents/Resources"));
        const QString builtAgent = QStringLiteral(PERCH_AGENT_APP);
        agentPath = tree.makeBundle(
            QStringLiteral("Own/PerchScan.app/Contents/Library/LoginItems/PerchAgent.app"),
            withOwnIdentifier(builtAgent),
            builtAgent + QStringLiteral("/Contents/MacOS/PerchAgent"),
            builtAgent + QStringLiteral("/Contents/Resources"));
        ownBundle = perch::test::BundleTree::bundleAt(agentPath);
    }

    void TearDown() override {
        if (mAgent.state() != QProcess::NotRunning) {
            mAgent.kill();
            mAgent.waitForFinished();
        }
        LoginTest::TearDown();
    }

    void startAgent() { ASSERT_TRUE(perch::test::startAgentProcess(mAgent, agentPath)); }

    // The quit sequence, as the session starts it.
    void terminateAgent() {
        mAgent.terminate();
        ASSERT_TRUE(perch::test::endsWithStatusZero(mAgent, kPatienceMs));
    }

    // Junk entries for the agent's start-up to remove: a real copy of the agent elsewhere and
    // another item in the agent's own folder. Answers their file names.
    std::vector<std::string> writeJunk() {
        const QString copy = tree.makeAgent(QStringLiteral("Elsewhere/PerchAgent.app"));
        writeEntry("copy.desktop", quoted(programIn(copy.toStdString(), "PerchAgent")));
        writeEntry("sibling.desktop", quoted(programIn(agentFolder() + "/Helper.app", "Helper")));
        return {"copy.desktop", "sibling.desktop"};
    }

    ::testing::AssertionResult junkGone(const std::vector<std::string>& junk) {
        const bool gone = perch::test::waitFor(
            [&] {
                return std::none_of(junk.begin(), junk.end(), [](const std::string& name) {
                    return fs::exists(folder() / name);
                });
            },
            kPatienceMs);
        if (gone)
            return ::testing::AssertionSuccess();
        if (mAgent.state() == QProcess::NotRunning)
            return ::testing::AssertionFailure()
                   << "the agent ended with status " << mAgent.exitCode() << " before";
        return ::testing::AssertionFailure() << "the agent runs, the junk stays";
    }

    // Takes the agent's entries out behind its back, so that an entry seen later was written by
    // what the test does next (a settings reader may add one at start-up).
    void removeOwnEntries() {
        for (auto urls = itemURLs();; urls = itemURLs()) {
            const auto own = std::find(urls.begin(), urls.end(), std::optional(reference()));
            if (own == urls.end())
                break;
            ASSERT_EQ(perch::LIAERemove(static_cast<std::int32_t>(own - urls.begin())),
                      perch::kLIAENoErr);
        }
    }

    long ownEntries() {
        const auto urls = itemURLs();
        return std::count(urls.begin(), urls.end(), std::optional(reference()));
    }

    QString mMainApp;
    QProcess mAgent;
};

TEST_F(AgentProcessTest, StartUpRemovesJunkAndQuitKeepsTheAgentListed) {
    const auto junk = writeJunk();
    writeEntry("unrelated.desktop", "/usr/bin/true");
    startAgent();
    ASSERT_TRUE(junkGone(junk));
    EXPECT_TRUE(fs::exists(folder() / "unrelated.desktop"));
    removeOwnEntries();

    terminateAgent();
    EXPECT_EQ(ownEntries(), 1);
    EXPECT_TRUE(fs::exists(folder() / "unrelated.desktop"));
}

TEST_F(AgentProcessTest, MainApplicationQuitKeepsTheAgentListedAndRunning) {
    const pid_t mainApp = perch::test::startBundleProgram(mMainApp);
    ASSERT_TRUE(log.waitForStarts(1));
    const auto junk = writeJunk();
    startAgent();
    ASSERT_TRUE(junkGone(junk));
    removeOwnEntries();

    ASSERT_TRUE(perch::test::endProcess(mainApp));
    EXPECT_TRUE(perch::test::waitFor([&] { return ownEntries() == 1; }, kPatienceMs));
    EXPECT_EQ(mAgent.state(), QProcess::Running);

    terminateAgent();
    EXPECT_EQ(ownEntries(), 1);
}

} // namespace
