// The agent's waits for the replies to 'Data' and 'verI': bounded, and over when the main
// application answers or goes.
#include "LinkFixture.h"

#include "platform/appleevents/AppleEventManager.h"

#include <QElapsedTimer>

#include <csignal>
#include <functional>
#include <thread>

namespace perch::test {
namespace {

using namespace std::chrono_literals;

// Far more than ending a wait takes, far less than a hang.
constexpr auto kSlack = 2000ms;

std::chrono::milliseconds timed(const std::function<void()>& action) {
    QElapsedTimer elapsed;
    elapsed.start();
    action();
    return std::chrono::milliseconds(elapsed.elapsed());
}

TEST_F(LinkTest, LateReplyIsWaitedFor) {
    const ScopedEnvironment late("PERCH_SCAN_DATA_DELAY_MS", "400");
    auto controller = startController();
    ASSERT_GT(startMainApp(), 0);
    const auto waited = timed([&] { controller->link().transAppDataCheck(true); });
    EXPECT_GE(waited, 400ms);
    EXPECT_LT(waited, kLongestReplyWait);
    EXPECT_EQ(countLines("event thZB/Data"), 1);
}

TEST_F(LinkTest, MainApplicationThatNeverAnswersHoldsTheAgentNoLongerThanTheBound) {
    const ScopedEnvironment never("PERCH_SCAN_DATA_DELAY_MS", "-1");
    auto controller = startController();
    // A bound shorter than the shipped one, which the event manager's own tests hold to.
    constexpr auto kBound = 600ms;
    controller->link().setTimings(LinkTimings{kBound});
    ASSERT_GT(startMainApp(), 0);
    // Once it holds its first 'Data', the main application answers nothing at all.
    const std::function<void()> waitedEvents[] = {
        [&] { controller->link().transAppDataCheck(true); },
        [&] { controller->link().transVersionPanelInfo(); },
    };
    for (const auto& send : waitedEvents) {
        const auto waited = timed(send);
        // It did wait, rather than give up at once; and not for long.
        EXPECT_GT(waited, kBound / 2);
        EXPECT_LT(waited, kBound + kSlack);
        // Then the agent goes on, and answers the next event.
        const ProcessRun run = perchctlSend({"org.perch.PerchAgent", "evCT", "CkSt"});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    }
    EXPECT_EQ(countLines("event thZB/Data"), 1);
    EXPECT_EQ(countLines("event thZB/verI"), 0);
    // Released, it answers (to nobody) and takes the event that waited its turn.
    ASSERT_EQ(callMainAppControl("SetDataReplyDelay", {0}), 0);
    EXPECT_EQ(waitForNthLine("event thZB/verI", 0), "event thZB/verI Parm:long:1");
}

TEST_F(LinkTest, MainApplicationQuittingWhileTheAgentWaitsEndsTheWait) {
    const ScopedEnvironment never("PERCH_SCAN_DATA_DELAY_MS", "-1");
    for (const int signalNumber : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(signalNumber == SIGTERM ? "quits" : "is killed");
        auto controller = startController();
        const pid_t mainApp = startMainApp();
        ASSERT_GT(mainApp, 0);
        const int held = countLines("event thZB/Data");
        // This thread is blocked in the wait: another one ends the main application once it
        // holds the event.
        std::thread ender([&] {
            for (int i = 0; i < 1000 && countLines("event thZB/Data") == held; ++i)
                std::this_thread::sleep_for(5ms);
            ::kill(mainApp, signalNumber);
        });
        const auto waited = timed([&] { controller->link().transAppDataCheck(true); });
        ender.join();
        EXPECT_EQ(countLines("event thZB/Data"), held + 1);
        EXPECT_LT(waited, kLongestReplyWait);
        EXPECT_TRUE(waitFor([&] { return !processRuns(mainApp); }));
        controller.reset();
        endMainApps();
    }
}

} // namespace
} // namespace perch::test
