/*
 * Checks that the agent finds its main application by walking up from its own bundle, and that it
 * recognises that application among running processes by its path. Each table row is staged in a
 * tree of its own: first the applications, then the agent, and the locator's answer is compared
 * with the expected path. The last test runs the same program from two places to tell them apart.
 */
#include "AgentFixture.h"

#include "platform/core/Bundle.h"

#include <optional>
#include <vector>

namespace {

using perch::Dictionary;
using perch::Value;
using perch::test::BundleTree;

// The identifier is not the org.perch one of the fixture's main application, so the matches in the
// table rest on the executable's name.
Value appInfo(const std::string& executable) {
    return Value(Dictionary{{"CFBundleExecutable", Value(executable)},
                            {"CFBundleIdentifier", Value("org.example." + executable)}});
}

const QString kProgram = QStringLiteral(PERCH_CONTRACT_APP "/Contents/MacOS/PerchScan");

// An application bundle made before the agent: its Info.plist (none when nullopt) and its program
// (none when empty).
struct AppBundle {
    QString path;
    std::optional<Value> info;
    QString program;
};

// Has to stay above kLocatorCases, which copies it: objects at namespace scope in one file are
// initialised in the order they are defined.
const AppBundle kScanApp{"A/PerchScan.app", appInfo("PerchScan"), kProgram};
const QString kAgentInScanApp = QStringLiteral("A/PerchScan.app/Contents/PerchAgent.app");

struct LocatorCase {
    const char* name;
    // The applications, made in order, then the agent at its path relative to the root, with
    // agentInfo's keys replacing or, with a Null value, removing those of its Info.plist.
    std::vector<AppBundle> applications;
    QString agent;
    Dictionary agentInfo;
    // The expected main application path relative to the root; empty for none.
    QString expected;
};

// Rows with empty agentInfo keep the wanted name that makeAgent writes. In the nested row the walk
// up from A/PerchScan.app/Contents/Inner/PerchScan.app/Contents/PerchAgent.app meets the inner
// PerchScan.app first, so the outer one is not the answer.
const LocatorCase kLocatorCases[] = {
    {"agent several folders deep",
     {kScanApp},
     "A/PerchScan.app/Contents/Library/LoginItems/PerchAgent.app",
     {},
     "A/PerchScan.app"},
    {"application of another name in between is passed over",
     {kScanApp, {"A/PerchScan.app/Contents/Helpers/Other.app", appInfo("Other"), kProgram}},
     "A/PerchScan.app/Contents/Helpers/Other.app/Contents/PerchAgent.app",
     {},
     "A/PerchScan.app"},
    {"nearest of two nested matches wins",
     {kScanApp, {"A/PerchScan.app/Contents/Inner/PerchScan.app", appInfo("PerchScan"), kProgram}},
     "A/PerchScan.app/Contents/Inner/PerchScan.app/Contents/PerchAgent.app",
     {},
     "A/PerchScan.app/Contents/Inner/PerchScan.app"},
    {"no enclosing application", {}, "A/PerchAgent.app", {}, ""},
    {"upper-case extension does not count",
     {{"A/PerchScan.APP", appInfo("PerchScan"), kProgram}},
     "A/PerchScan.APP/Contents/PerchAgent.app",
     {},
     ""},
    {"executable name differing in case does not count",
     {{"A/PerchScan.app", appInfo("perchscan"), kProgram}},
     kAgentInScanApp,
     {},
     ""},
    {"name given without extension",
     {kScanApp},
     kAgentInScanApp,
     {{"QMMainAppName", Value("PerchScan")}},
     "A/PerchScan.app"},
    {"agent's own executable has the wanted name",
     {kScanApp},
     kAgentInScanApp,
     {{"QMMainAppName", Value("PerchAgent.app")}},
     ""},
    {"name missing", {kScanApp}, kAgentInScanApp, {{"QMMainAppName", Value(perch::Null{})}}, ""},
    {"name empty", {kScanApp}, kAgentInScanApp, {{"QMMainAppName", Value("")}}, ""},
    {"application without Info.plist, then one without its program",
     {{"A/PerchScan.app", appInfo("PerchScan"), {}},
      {"A/PerchScan.app/Contents/B/PerchScan.app", std::nullopt, {}}},
     "A/PerchScan.app/Contents/B/PerchScan.app/Contents/PerchAgent.app",
     {},
     ""},
};

TEST(LocatorTest, WalksUpToTheNearestMatchingApplication) {
    for (const LocatorCase& c : kLocatorCases) {
        SCOPED_TRACE(c.name);
        BundleTree tree;
        for (const AppBundle& application : c.applications)
            tree.makeBundle(application.path, application.info, application.program);
        const perch::agent::MainAppLocator locator(
            BundleTree::bundleAt(tree.makeAgent(c.agent, c.agentInfo)));
        const QString expected = c.expected.isEmpty() ? QString() : tree.root() + "/" + c.expected;
        EXPECT_EQ(locator.getMainAppPath(), expected);
        // The bundle is present in just the cases where the path is not empty.
        EXPECT_EQ(locator.mainAppBundle().has_value(), !expected.isEmpty());
    }
}

TEST_F(AgentTest, LaunchedMainAppIsRecognisedOnlyAtTheLocatedPath) {
    // Built without startController, as the check needs just the bundle. It looks at the processes
    // afresh at each call: false twice, then true.
    PerchAppCntlr controller(ownBundle);
    EXPECT_FALSE(controller.checkLaunchedMainApp());

    const pid_t copy = perch::test::startBundleProgram(tree.makeMainApp("Elsewhere/PerchScan.app"));
    ASSERT_TRUE(log.waitForStarts(1));
    // Same program and executable name, but not at tree.mainAppPath(), so it does not count.
    EXPECT_FALSE(controller.checkLaunchedMainApp());

    const pid_t located = perch::test::startBundleProgram(tree.mainAppPath());
    // The log counts both starts, hence two.
    ASSERT_TRUE(log.waitForStarts(2));
    EXPECT_TRUE(controller.checkLaunchedMainApp());
    perch::test::endProcess(copy);
    perch::test::endProcess(located);
}

} // namespace
