// The status query: the launch type and its data as the main application reads them, and what
// the query does to the agent.
#include "LinkFixture.h"

#include "agent/MainAppLocator.h"
#include "agent/VersionPanelSource.h"
#include "panel/VersionPanel.h"
#include "platform/core/PropertyList.h"

namespace perch::test {
namespace {

struct LaunchCase {
    const char* name;
    std::int32_t job; // remembered before the start, as a menu choice leaves it
    std::int32_t connection;
    std::uint32_t button;
    const char* answer;
};

const LaunchCase kLaunchCases[] = {
    {"button press", 0, 0, 1, "launch type=2 data=1"},
    {"button press and a job: the press wins", 5, 0, 3, "launch type=2 data=3"},
    {"button press, connection status not 0", 0, 7, 1, "launch type=2 data=0"},
    {"button press, device unusable", 0, -1, 2, "launch type=2 data=0"},
    {"button status stays unsigned", 0, 0, 0xFFFFFFFFu, "launch type=2 data=4294967295"},
    {"a job chosen in the menu", 4, 0, 0, "launch type=1 data=4"},
    {"the first-scan job", -1, 0, 0, "launch type=1 data=-1"},
    {"a job, device unusable", 2, -1, 0, "launch type=1 data=2"},
    {"job 0 is no job: the connection status", 0, 5, 0, "launch type=0 data=5"},
    {"neither, connected", 0, 0, 0, "launch type=0 data=0"},
    {"neither, device unusable", 0, -1, 0, "launch type=0 data=-1"},
};

// The road of each case: the agent launches the main application (on the button press its
// watcher sees, or as a menu choice would), which asks why and logs the answer.
TEST_F(LinkTest, LaunchTypeAndDataAsTheMainApplicationReadsThem) {
    int answered = 0;
    for (const LaunchCase& c : kLaunchCases) {
        SCOPED_TRACE(c.name);
        setScanner(0, 0);
        auto controller = startController();
        controller->link().setScanModeNum(c.job);
        setScanner(c.connection, c.button);
        if (c.button == 0) {
            ASSERT_TRUE(
                waitFor([&] { return controller->watcher().connectErr() == c.connection; }));
            ASSERT_TRUE(controller->watcher().launchMainApp());
        }
        EXPECT_EQ(waitForNthLine(QStringLiteral("launch type="), answered++), c.answer);
        EXPECT_TRUE(controller->state().mOpenAppStatus);
        // Neither the press nor the job is forgotten by the answer.
        EXPECT_EQ(controller->link().scanModeNum(), c.job);
        EXPECT_EQ(controller->watcher().buttonStatus(), c.button);
        controller.reset();
        endMainApps();
    }
}

// The reply's one parameter, as a stock client would read it: 'Rtrn' 'appa' and the text of an
// XML property list.
TEST_F(LinkTest, StatusReplyIsAnXmlPropertyListUnderRtrn) {
    setScanner(0, 6);
    auto controller = startController();
    // No tick may read the press over the value set here before the query is answered.
    controller->watcher().terminateTimer();
    controller->watcher().noteButtonStatus(0x80000001u);
    state->mOpenAppStatus = true; // no launch from the press
    const ProcessRun run = perchctlSend({"org.perch.PerchAgent", "evCT", "CkSt"});
    ASSERT_TRUE(run.finished);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString prefix = QStringLiteral("Rtrn appa ");
    ASSERT_TRUE(run.out.startsWith(prefix)) << run.out.toStdString();
    const QByteArray xml = run.out.mid(prefix.size()).trimmed().toUtf8();
    EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_TRUE(xml.contains("<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\""));
    const auto plist = plist::parse(xml.constData(), static_cast<std::size_t>(xml.size()));
    ASSERT_TRUE(plist && plist->asDictionary());
    EXPECT_EQ(*plist, Value(Dictionary{{"BEXCom_LaunchType", Value::integer(2)},
                                       {"BEXCom_DataForScan", Value::integer(0x80000001)}}));
    EXPECT_TRUE(xml.contains("<integer>2147483649</integer>"));
}

TEST_F(LinkTest, StatusQueryMarksTheMainApplicationRunningHidesThePanelAndPolls) {
    auto controller = startController();
    auto given =
        std::make_unique<perch::panel::VersionPanel>(versionPanelSource(controller->locator()));
    PerchApp_AboutWindow& panel = given->window();
    controller->setVersionPanel(std::move(given));
    struct Case {
        const char* name;
        bool pollingBefore;
        bool waitForReply;
    };
    const Case cases[] = {
        {"polling on: the same timer goes on", true, true},
        {"polling off (a launch pending): it starts again", false, true},
        {"the sender asked for no reply: all the same", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state->mOpenAppStatus = false;
        controller->link().setScanModeNum(3);
        if (!c.pollingBefore)
            controller->watcher().terminateTimer();
        const QTimer* timerBefore = pollingTimer(*controller);
        panel.show();
        ASSERT_TRUE(panel.isVisible());

        StayingQuery mainApp(c.waitForReply);
        ASSERT_FALSE(mainApp.waitForAnswer().isEmpty());
        ASSERT_TRUE(waitFor([&] { return controller->state().mOpenAppStatus; }));

        EXPECT_FALSE(panel.isVisible());
        EXPECT_TRUE(controller->watcher().isPolling());
        if (c.pollingBefore) {
            ASSERT_NE(timerBefore, nullptr);
            EXPECT_EQ(pollingTimer(*controller), timerBefore);
        }
        EXPECT_EQ(controller->link().scanModeNum(), 3);
        // The sender is the main application for the agent: its end is the main application's.
        mainApp.end();
        EXPECT_TRUE(waitFor([&] { return !controller->state().mOpenAppStatus; }));
    }
}

TEST_F(LinkTest, StatusQueryWithoutVersionPanel) {
    auto controller = startController(); // the interface loader gives no panel here
    StayingQuery mainApp;
    EXPECT_EQ(mainApp.waitForAnswer(), "0 0");
    EXPECT_TRUE(controller->state().mOpenAppStatus);
}

// The agent neither started this main application nor found it at its start: the query makes
// the workspace watch it, so its end is seen.
TEST_F(LinkTest, EndOfAMainApplicationKnownOnlyByItsQueryIsSeen) {
    auto controller = startController();
    ASSERT_FALSE(controller->state().mOpenAppStatus);
    const pid_t mainApp = startMainApp();
    ASSERT_GT(mainApp, 0);
    EXPECT_EQ(log.lines().value(1), "launch type=0 data=0");
    ASSERT_TRUE(controller->state().mOpenAppStatus);
    controller->watcher().noteButtonStatus(4);
    ASSERT_TRUE(endProcess(mainApp));
    EXPECT_TRUE(waitFor([&] { return !controller->state().mOpenAppStatus; }));
    EXPECT_EQ(controller->watcher().buttonStatus(), 0u);
}

} // namespace
} // namespace perch::test
