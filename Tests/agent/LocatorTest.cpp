#include "AgentFixture.h"

#include "Bundle.h"

#include <functional>

namespace {

using perch::Dictionary;
using perch::Value;
using perch::test::BundleTree;

Value appInfo(const std::string& executable) {
    return Value(Dictionary{{"CFBundleExecutable", Value(executable)},
                            {"CFBundleIdentifier", Value("org.example." + executable)}});
}

const QString kProgram = QStringLiteral(PERCH_SCAN_APP "/Contents/MacOS/PerchScan");

struct LocatorCase {
    const char* name;
    // Builds the tree; answers the agent's path relative to the root.
    std::function<QString(BundleTree&)> build;
    // The expected main application path relative to the root; empty for none.
    QString expected;
};

const QString kDeepAgent =
    QStringLiteral("A/PerchScan.app/Contents/Library/LoginItems/PerchAgent.app");

const LocatorCase kLocatorCases[] = {
    {"agent several folders deep",
     [](BundleTree& t) {
         t.makeBundle("A/PerchScan.app", appInfo("PerchScan"), kProgram);
         return t.makeAgent(kDeepAgent);
     },
     "A/PerchScan.app"},
    {"application of another name in between is passed over",
     [](BundleTree& t) {
         t.makeBundle("A/PerchScan.app", appInfo("PerchScan"), kProgram);
         t.makeBundle("A/PerchScan.app/Contents/Helpers/Other.app", appInfo("Other"), kProgram);
         return t.makeAgent("A/PerchScan.app/Contents/Helpers/Other.app/Contents/PerchAgent.app");
     },
     "A/PerchScan.app"},
    {"nearest of two nested matches wins",
     [](BundleTree& t) {
         t.makeBundle("A/PerchScan.app", appInfo("PerchScan"), kProgram);
         t.makeBundle("A/PerchScan.app/Contents/Inner/PerchScan.app", appInfo("PerchScan"),
                      kProgram);
         return t.makeAgent("A/PerchScan.app/Contents/Inner/PerchScan.app/Contents/PerchAgent.app");
     },
     "A/PerchScan.app/Contents/Inner/PerchScan.app"},
    {"no enclosing application", [](BundleTree& t) { return t.makeAgent("A/PerchAgent.app"); }, ""},
    {"upper-case extension does not count",
     [](BundleTree& t) {
         t.makeBundle("A/PerchScan.APP", appInfo("PerchScan"), kProgram);
         return t.makeAgent("A/PerchScan.APP/Contents/PerchAgent.app");
     },
     ""},
    {"executable name differing in case does not count",
     [](BundleTree& t) {
         t.makeBundle("A/PerchScan.app", appInfo("perchscan"), kProgram);
         return t.makeAgent("A/PerchScan.app/Contents/PerchAgent.app");
     },
     ""},
    {"name given without extension",
     [](BundleTree& t) {
         t.makeBundle("A/PerchScan.app", appInfo("PerchScan"), kProgram);
         return t.makeAgent("A/PerchScan.app/Contents/PerchAgent.app",
                            {{"QMMainAppName", Value("PerchScan")}});
     },
     "A/PerchScan.app"},
    {"agent's own executable has the wanted name",
     [](BundleTree& t) {
         t.makeBundle("A/PerchScan.app", appInfo("PerchScan"), kProgram);
         return t.makeAgent("A/PerchScan.app/Contents/PerchAgent.app",
                            {{"QMMainAppName", Value("PerchAgent.app")}});
     },
     ""},
    {"name missing",
     [](BundleTree& t) {
         t.makeBundle("A/PerchScan.app", appInfo("PerchScan"), kProgram);
         return t.makeAgent("A/PerchScan.app/Contents/PerchAgent.app",
                            {{"QMMainAppName", Value(perch::Null{})}});
     },
     ""},
    {"name empty",
     [](BundleTree& t) {
         t.makeBundle("A/PerchScan.app", appInfo("PerchScan"), kProgram);
         return t.makeAgent("A/PerchScan.app/Contents/PerchAgent.app",
                            {{"QMMainAppName", Value("")}});
     },
     ""},
    {"application without Info.plist, then one without its program",
     [](BundleTree& t) {
         t.makeBundle("A/PerchScan.app", appInfo("PerchScan"));
         t.makeBundle("A/PerchScan.app/Contents/B/PerchScan.app", std::nullopt);
         return t.makeAgent("A/PerchScan.app/Contents/B/PerchScan.app/Contents/PerchAgent.app");
     },
     ""},
};

TEST(LocatorTest, WalksUpToTheNearestMatchingApplication) {
    for (const LocatorCase& c : kLocatorCases) {
        SCOPED_TRACE(c.name);
        BundleTree tree;
        tree.makeMain(c.build(tree));
        const QString expected = c.expected.isEmpty() ? QString() : tree.root() + "/" + c.expected;
        EXPECT_EQ(PerchApp_Utility::getMainAppPath(), expected);
        EXPECT_EQ(PerchApp_Utility::mainAppBundle().has_value(), !expected.isEmpty());
    }
}

TEST_F(AgentTest, LaunchedMainAppIsRecognisedOnlyAtTheLocatedPath) {
    PerchAppCntlr controller;
    EXPECT_FALSE(controller.checkLaunchedMainApp());

    const pid_t copy = perch::test::startBundleProgram(tree.makeMainApp("Elsewhere/PerchScan.app"));
    ASSERT_TRUE(log.waitForStarts(1));
    EXPECT_FALSE(controller.checkLaunchedMainApp());

    const pid_t located = perch::test::startBundleProgram(tree.mainAppPath());
    ASSERT_TRUE(log.waitForStarts(2));
    EXPECT_TRUE(controller.checkLaunchedMainApp());
    perch::test::endProcess(copy);
    perch::test::endProcess(located);
}

} // namespace
