// The main application link on its own: what each incoming event does and what each send puts on
// the wire, with an event transport and a launcher that stand in for the bus and the desktop.
#include "FakeEventTransport.h"
#include "FakeLauncher.h"
#include "link/LaunchStatus.h"
#include "link/MainAppLink.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

namespace ae = perch::ae;
using perch::AEDesc;
using perch::AppleEvent;
using perch::link::MainAppLink;

// Only compared as text: the mainAppPath callback gives it out and the launcher must get it back.
const QString kMainApp = QStringLiteral("/Applications/PerchScan.app");

// Builds an event whose parameters are all 32-bit integers; with no list given, it carries none.
AppleEvent event(perch::AEEventClass eventClass, perch::AEEventID eventID,
                 std::initializer_list<std::pair<perch::AEKeyword, std::int32_t>> parameters = {}) {
    AppleEvent made(eventClass, eventID);
    for (const auto& [keyword, value] : parameters)
        made.setParamDescriptor(keyword, AEDesc::withInt32(value));
    return made;
}

// Gives a four-character code as text, so that a failed comparison shows thZB rather than a
// number.
std::string code(std::uint32_t value) { return perch::fourCharCodeText(value); }

// A link whose calls to the rest of the agent are written into calls.
class LinkTest : public ::testing::Test {
protected:
    // Each callback that acts appends a line to calls, so a test can compare both what the link
    // asked for and in which order. deviceReading returns the member as it is at the time of the
    // call, so a test can change it between events without building a new link.
    MainAppLink::Callbacks recording() {
        return {
            .mainAppPath = [] { return kMainApp; },
            .deviceReading = [this] { return reading; },
            .buttonReported =
                [this](std::uint32_t button) {
                    calls << QStringLiteral("buttonReported %1").arg(button);
                },
            .statusQueried = [this] { calls << QStringLiteral("statusQueried"); },
            .launchMainApp =
                [this] {
                    calls << QStringLiteral("launchMainApp");
                    return true;
                },
            .readSettings = [this] { calls << QStringLiteral("readSettings"); },
        };
    }

    // The events sent, as "CLASS/ID" each.
    QStringList sentCodes() const {
        QStringList codes;
        for (const auto& sent : transport.sent)
            codes << QString::fromStdString(code(sent.event.eventClass()) + "/" +
                                            code(sent.event.eventID()));
        return codes;
    }

    // The link is built from state, transport, launcher and the callbacks, which reach reading and
    // calls through this. Those members must stay declared above link, so that they exist before
    // it and outlive it.
    perch::AgentState state;
    perch::test::FakeEventTransport transport;
    perch::test::FakeLauncher launcher;
    MainAppLink::DeviceReading reading;
    QStringList calls;
    MainAppLink link{state, &transport, launcher, recording()};
    const AEDesc target{ae::kTypeBundleID, {'o', 'r', 'g', '.', 'p'}};
};

TEST_F(LinkTest, StatusQueryAnswersWhyAndCountsItsSender) {
    struct Case {
        std::uint32_t button;
        std::int32_t connect;
        std::int32_t job;
        LaunchStatus answer;
    };
    // The button is looked at first, then the job, then the connection status. In {3, 5, 4} the
    // press wins over job 4, but connection status 5 turns its data from 3 into 0. The last row
    // shows that a job counts when it is not 0, negative ones included.
    const Case cases[] = {
        {3, 0, 0, {2, 3}},    // a press
        {3, 5, 4, {2, 0}},    // a press, the device not usable as connected
        {0, 0, 4, {1, 4}},    // a job chosen
        {0, 7, 0, {0, 7}},    // neither: the connection status
        {0, -1, -1, {1, -1}}, // the first-scan job
    };
    // Tests that deliver events call this first, to have the link take them; tests that send need
    // setTarget instead.
    link.setAppleEvent();
    for (const Case& c : cases) {
        // The reading takes the connection status first and the button second, the reverse of the
        // order in Case.
        reading = {c.connect, c.button};
        link.setScanModeNum(c.job);
        // Reset for each case, so that finding it true below proves this query set it.
        state.mOpenAppStatus = false;
        calls.clear();
        launcher.watched.clear();
        // 4242 stands for the sender's process ID, which the link must hand to the launcher to
        // watch, together with the main application's path.
        const auto reply = transport.deliver(event(ae::kClassControl, ae::kCheckStatus), 4242);
        ASSERT_TRUE(reply.has_value());
        const AEDesc* answer = reply->paramDescriptor(ae::kReturn);
        ASSERT_NE(answer, nullptr);
        EXPECT_EQ(answer->descriptorType, ae::kTypeStatusReply);
        EXPECT_EQ(answer->data, statusReplyPropertyList(c.answer));
        EXPECT_TRUE(state.mOpenAppStatus);
        EXPECT_EQ(calls, QStringList{"statusQueried"});
        ASSERT_EQ(launcher.watched.size(), 1);
        EXPECT_EQ(launcher.watched.front(), std::make_pair(pid_t{4242}, kMainApp));
    }
}

TEST_F(LinkTest, ConnectEventForwardsOrLaunches) {
    struct Case {
        const char* name;
        bool running;
        bool startOnPlugIn;
        std::int32_t request; // PmLa
        QStringList calls;
        QStringList sent;
    };
    // The first row asks for a launch while the application runs, and the request is ignored.
    // Otherwise either the request or the plug-in setting is enough to launch, and the button is
    // neither noted nor sent.
    const Case cases[] = {
        {"running: the button is noted and sent back",
         true,
         false,
         1,
         {"buttonReported 6"},
         {"thZB/Cnct"}},
        {"not running, launch asked", false, false, 1, {"launchMainApp"}, {}},
        {"not running, start on plug-in", false, true, 0, {"launchMainApp"}, {}},
        {"not running, nothing asked", false, false, 0, {}, {}},
    };
    link.setAppleEvent();
    link.setTarget(target);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state.mOpenAppStatus = c.running;
        state.mStartingAppPlugInScn = c.startOnPlugIn;
        calls.clear();
        // Emptied for each case, so that front() below is the event this case sent.
        transport.sent.clear();
        transport.deliver(event(ae::kClassPerch, ae::kConnect,
                                {{ae::kButtonStatus, 6}, {ae::kAppStatus, c.request}}));
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(sentCodes(), c.sent);
        if (!c.sent.isEmpty()) {
            EXPECT_EQ(transport.sent.front().event.int32Param(ae::kButtonStatus), 6);
        }
    }
}

TEST_F(LinkTest, WatchSwitchTurnsWatchingOnOnlyForOne) {
    link.setAppleEvent();
    // While this is false, isValidWatchingDeviceBtn() is true whatever the switch says, and the
    // cases that turn watching off would fail.
    state.mOpenAppStatus = true;
    // The closing 1 checks that watching comes back on after it was turned off.
    for (const auto& [value, on] : {std::pair{1, true}, {0, false}, {2, false}, {1, true}}) {
        transport.deliver(event(ae::kClassControl, ae::kWatchSwitch, {{ae::kParam, value}}));
        EXPECT_EQ(state.mIsValidWatchingDeviceBtn, on) << value;
        EXPECT_EQ(state.isValidWatchingDeviceBtn(), on) << value;
    }
    // The switch counts only while the main application runs.
    state.mOpenAppStatus = false;
    EXPECT_TRUE(state.isValidWatchingDeviceBtn());
}

TEST_F(LinkTest, EachSendAndItsMode) {
    link.setTarget(target);
    link.transConnectInfo(-2, 5, 1);
    link.transAppDataCheck(true);
    link.transCloseAppInfo();
    link.transAppActiveWindowInfo();
    link.transVersionPanelInfo();
    link.transScanInfo(3);
    EXPECT_EQ(sentCodes(), (QStringList{"thZB/Cnct", "thZB/Data", "aevt/quit", "thZB/actW",
                                        "thZB/verI", "thZB/Scan"}));
    // The reply mode is a two-bit value, not a flag: no reply is 1, a queued reply 2 and a waited
    // one 3. Testing for a nonzero result would count a send without reply as waited.
    const auto waits = [](const auto& sent) { return (sent.sendMode & ae::kAEWaitReply) == 3; };
    const std::vector<bool> waited{waits(transport.sent[0]), waits(transport.sent[1]),
                                   waits(transport.sent[2]), waits(transport.sent[3]),
                                   waits(transport.sent[4]), waits(transport.sent[5])};
    // Only Data and verI wait for their answer; the other four return without one.
    EXPECT_EQ(waited, (std::vector<bool>{false, true, false, false, true, false}));
    for (const auto& sent : transport.sent)
        EXPECT_EQ(sent.target, target);
    // The raw bytes are compared because the error must travel as a 16-bit integer, and reading it
    // as a number would not show its width.
    EXPECT_EQ(transport.sent[0].event.paramDescriptor(ae::kParam)->data,
              AEDesc::withInt16(-2).data);
    EXPECT_EQ(transport.sent[5].event.int32Param(ae::kParam), 3);
    // The answer to 'Data' reads the settings.
    EXPECT_EQ(calls, QStringList{"readSettings"});

    // A failed send changes nothing else: the settings are still read.
    transport.status = ae::kProcNotFound;
    calls.clear();
    link.transAppDataCheck(true);
    EXPECT_EQ(calls, QStringList{"readSettings"});
}

// Without setTarget the link has no address. Unlike after a failed send, transAppDataCheck then
// does not read the settings either.
TEST_F(LinkTest, WithoutAnAddressNothingIsSentOrRead) {
    link.transConnectInfo(0, 1, 1);
    link.transAppDataCheck(true);
    link.transScanInfo(2);
    EXPECT_TRUE(transport.sent.empty());
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_FALSE(perch::link::targetDescriptor(std::nullopt).has_value());
}

} // namespace
