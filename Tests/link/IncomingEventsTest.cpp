// The connect event and the watch switch as other processes send them, and events the agent
// does not take.
#include "LinkFixture.h"

namespace perch::test {
namespace {

// The agent's fields that an event could change.
struct Fields {
    bool openApp;
    std::int32_t connectErr;
    std::uint32_t button;
    std::int32_t job;
    bool watching;
    bool polling;
    bool operator==(const Fields&) const = default;
};

Fields fieldsOf(const PerchAppCntlr& controller) {
    return {controller.state().mOpenAppStatus,
            controller.watcher().connectErr(),
            controller.watcher().buttonStatus(),
            controller.link().scanModeNum(),
            controller.state().mIsValidWatchingDeviceBtn,
            controller.watcher().isPolling()};
}

void PrintTo(const Fields& f, std::ostream* os) {
    *os << "open " << f.openApp << " connect " << f.connectErr << " button " << f.button << " job "
        << f.job << " watching " << f.watching << " polling " << f.polling;
}

// While the main application runs, the button status it reports is stored and goes back to it
// with connection status 0 and application status 1, whatever the launch request says.
TEST_F(LinkTest, ConnectEventWhileTheMainApplicationRuns) {
    auto controller = startController();
    ASSERT_GT(startMainApp(), 0);
    ASSERT_TRUE(controller->state().mOpenAppStatus);
    state->mIsValidWatchingDeviceBtn = false; // no tick puts the device's state back
    struct Case {
        int button;
        int launchRequest;
        std::uint32_t stored;
    };
    const Case cases[] = {{5, 0, 5}, {6, 1, 6}, {0, 9, 0}, {-1, 0, 0xFFFFFFFFu}};
    int forwarded = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "button " << c.button << " launch " << c.launchRequest);
        ASSERT_EQ(callMainAppControl("SendConnect", {c.button, c.launchRequest}), 0);
        EXPECT_EQ(
            waitForNthLine("event thZB/Cnct", forwarded++),
            QStringLiteral("event thZB/Cnct Parm:shor:0 PmSt:long:%1 PmLa:long:1").arg(c.button));
        EXPECT_EQ(controller->watcher().buttonStatus(), c.stored);
    }
    EXPECT_EQ(log.startedPids().size(), 1u); // nothing launched
}

// While the main application does not run, a connect event launches it on a launch request or
// with the plug-in start on; the button status is not stored. Parameters of the wrong type or
// size read as 0.
TEST_F(LinkTest, ConnectEventWhileTheMainApplicationDoesNotRun) {
    struct Case {
        const char* name;
        QStringList parameters;
        bool startOnPlugIn;
        bool launches;
    };
    const Case cases[] = {
        {"launch request 0, plug-in start off", {"PmSt:long:3", "PmLa:long:0"}, false, false},
        {"no parameters, plug-in start off", {}, false, false},
        {"launch request with button 0", {"PmSt:long:0", "PmLa:long:2"}, false, true},
        {"launch request as a 'shor'", {"PmLa:shor:1"}, false, true},
        {"launch request of the wrong size", {"PmLa:long:hex:0100"}, false, false},
        {"launch request of another type", {"PmLa:TEXT:1"}, false, false},
        {"launch request 0, plug-in start on", {"PmSt:long:4", "PmLa:long:0"}, true, true},
        {"no parameters, plug-in start on", {}, true, true},
    };
    // The launched main application does not report in: the launch stays pending.
    const ScopedEnvironment noQuery("PERCH_SCAN_STATUS_QUERY", "0");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto controller = startController();
        state->mStartingAppPlugInScn = c.startOnPlugIn;
        const Fields before = fieldsOf(*controller);
        const auto startsBefore = log.startedPids().size();

        // Waited for: once answered, the handler has run.
        const ProcessRun run =
            perchctlSend(QStringList{"org.perch.PerchAgent", "thZB", "Cnct"} + c.parameters);
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();

        EXPECT_EQ(controller->watcher().buttonStatus(), 0u);
        if (c.launches) {
            EXPECT_FALSE(controller->watcher().isPolling()); // launch pending
            EXPECT_TRUE(log.waitForStarts(static_cast<int>(startsBefore) + 1));
        } else {
            EXPECT_EQ(fieldsOf(*controller), before);
            EXPECT_EQ(log.startedPids().size(), startsBefore);
        }
        controller.reset();
        endMainApps();
    }
}

TEST_F(LinkTest, WatchSwitch) {
    struct Case {
        const char* name;
        QStringList parameters; // sent with perchctl when the main application has no word
        int value;              // sent by the main application
        bool watching;
    };
    const Case cases[] = {
        {"1 turns watching on", {}, 1, true},
        {"0 turns it off", {}, 0, false},
        {"2 turns it off", {}, 2, false},
        {"-1 turns it off", {}, -1, false},
        {"1 as a 'shor'", {"Parm:shor:1"}, 0, true},
        {"no parameter", {"PmSt:long:1"}, 0, false},
        {"1 in the wrong size", {"Parm:long:hex:0100"}, 0, false},
        {"1 of another type", {"Parm:TEXT:1"}, 0, false},
    };
    auto controller = startController();
    ASSERT_GT(startMainApp(), 0);
    int sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state->mIsValidWatchingDeviceBtn = !c.watching;
        if (c.parameters.isEmpty()) {
            ASSERT_EQ(callMainAppControl("SendWatchSwitch", {c.value}), 0);
            ASSERT_FALSE(waitForNthLine("sent evCT/Timr", sent++).isEmpty());
            EXPECT_TRUE(waitFor(
                [&] { return controller->state().mIsValidWatchingDeviceBtn == c.watching; }));
        } else {
            const ProcessRun run =
                perchctlSend(QStringList{"org.perch.PerchAgent", "evCT", "Timr"} + c.parameters);
            ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
            EXPECT_EQ(controller->state().mIsValidWatchingDeviceBtn, c.watching);
        }
    }
}

// Watching switched off while the main application is not marked running does not stop the
// device from being read; it applies from the next status query on.
TEST_F(LinkTest, WatchSwitchAppliesOnlyWhileTheMainApplicationIsMarkedRunning) {
    auto controller = startController();
    ASSERT_EQ(perchctlSend({"org.perch.PerchAgent", "evCT", "Timr", "Parm:long:0"}).exitCode, 0);
    EXPECT_FALSE(controller->state().mIsValidWatchingDeviceBtn);
    setScanner(5, 0);
    EXPECT_TRUE(waitFor([&] { return controller->watcher().connectErr() == 5; }));

    StayingQuery mainApp;
    ASSERT_FALSE(mainApp.waitForAnswer().isEmpty());
    ASSERT_TRUE(controller->state().mOpenAppStatus);
    EXPECT_FALSE(controller->state().isValidWatchingDeviceBtn());
}

TEST_F(LinkTest, EventsTheAgentDoesNotTakeChangeNothing) {
    const QStringList events[] = {
        {"evCT", "Xxxx"},                // unknown identifier of a known class
        {"thZB", "Data"},                // an identifier the agent sends, not takes
        {"thZB", "CkSt"},                // a known identifier in the wrong class
        {"zzzz", "Cnct", "PmLa:long:1"}, // unknown class
        {"aevt", "quit"},                // the agent is not quit by events
    };
    auto controller = startController();
    controller->watcher().terminateTimer(); // no tick changes a field meanwhile
    controller->watcher().noteButtonStatus(2);
    controller->link().setScanModeNum(3);
    const Fields before = fieldsOf(*controller);
    for (const QStringList& event : events) {
        SCOPED_TRACE(event.join(u' ').toStdString());
        const ProcessRun run = perchctlSend(QStringList{"org.perch.PerchAgent"} + event);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.contains("status -1708")) << run.err.toStdString();
        EXPECT_EQ(fieldsOf(*controller), before);
    }
    EXPECT_TRUE(log.startedPids().empty());
    EXPECT_FALSE(app.isTerminating());
}

} // namespace
} // namespace perch::test
