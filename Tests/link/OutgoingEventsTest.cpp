// The events the agent sends, as they go on the wire and as the main application takes them.
#include "LinkFixture.h"
#include "MainAppRecorder.h"

#include "agent/PerchApp_Utility.h"

#include <functional>

namespace perch::test {
namespace {

using Call = MainAppRecorder::Call;
using Parameter = MainAppRecorder::Parameter;

// hostBytes() copies the value's four bytes as they lie in memory, so an expected parameter
// compares byte for byte with the recorded one.
Parameter longParameter(AEKeyword keyword, std::int32_t value) {
    return {keyword, ae::kTypeSInt32, hostBytes(value)};
}

// Each operation sends one event: class, identifier, parameters in the table's order with their
// types and widths in host byte order, and the bus's no-reply flag on all but 'Data' and 'verI'.
TEST_F(LinkTest, EachOperationSendsItsEventAsTheTableGivesIt) {
    // The recorder has to hold the main application's name before anything is sent, or the events
    // would not reach it; hence the check of ownsName() ahead of the controller's start.
    MainAppRecorder recorder;
    ASSERT_TRUE(recorder.ownsName());
    auto controller = startController();
    struct Case {
        const char* name;
        std::function<void(PerchAppCntlr&)> send;
        Call expected;
    };
    // The last field of each expected call tells whether a reply is asked for: true for 'Data' and
    // 'verI' alone. In the top-bit case the unsigned 0xFFFFFFFE has the same four bytes as the
    // signed -2, so the value must pass through unchanged under the signed type.
    const Case cases[] = {
        {"connect",
         [](PerchAppCntlr& c) { c.link().transConnectInfo(-1, 1, 1); },
         {ae::kClassPerch,
          ae::kConnect,
          {{ae::kParam, ae::kTypeSInt16, hostBytes(std::int16_t{-1})},
           longParameter(ae::kButtonStatus, 1),
           longParameter(ae::kAppStatus, 1)},
          false}},
        {"connect, button status with the top bit set",
         [](PerchAppCntlr& c) { c.link().transConnectInfo(3, 0xFFFFFFFEu, 1); },
         {ae::kClassPerch,
          ae::kConnect,
          {{ae::kParam, ae::kTypeSInt16, hostBytes(std::int16_t{3})},
           {ae::kButtonStatus, ae::kTypeSInt32, hostBytes(0xFFFFFFFEu)},
           longParameter(ae::kAppStatus, 1)},
          false}},
        {"settings refresh",
         [](PerchAppCntlr& c) { c.link().transAppDataCheck(true); },
         {ae::kClassPerch, ae::kData, {}, true}},
        {"version information",
         [](PerchAppCntlr& c) { c.link().transVersionPanelInfo(); },
         {ae::kClassPerch, ae::kVersionInfo, {longParameter(ae::kParam, 1)}, true}},
        {"window forward",
         [](PerchAppCntlr& c) { c.link().transAppActiveWindowInfo(); },
         {ae::kClassPerch, ae::kActivateWindow, {longParameter(ae::kParam, 1)}, false}},
        {"scan, the first-scan job",
         [](PerchAppCntlr& c) { c.link().transScanInfo(-1); },
         {ae::kClassPerch, ae::kScan, {longParameter(ae::kParam, -1)}, false}},
        {"scan, job 12",
         [](PerchAppCntlr& c) { c.link().transScanInfo(12); },
         {ae::kClassPerch, ae::kScan, {longParameter(ae::kParam, 12)}, false}},
        {"quit, no parameters",
         [](PerchAppCntlr& c) { c.link().transCloseAppInfo(); },
         {ae::kCoreEventClass, ae::kQuitApplication, {}, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One controller and one recorder serve all cases, so each case compares with the count
        // just before its send. Exactly one more call is accepted, which catches a lost event as
        // well as a doubled one.
        const auto before = recorder.callsAfterBarrier().size();
        c.send(*controller);
        const std::vector<Call> calls = recorder.callsAfterBarrier();
        ASSERT_EQ(calls.size(), before + 1);
        EXPECT_EQ(calls.back(), c.expected);
    }
}

// The button watcher forwards the connection status narrowed to its low 16 bits; the agent keeps
// the whole value.
TEST_F(LinkTest, ConnectionStatusGoesOutAsItsLow16Bits) {
    MainAppRecorder recorder;
    ASSERT_TRUE(recorder.ownsName());
    auto controller = startController();
    controller->watcher().terminateTimer(); // only the calls below act
    // The recorder sends no status query that would report a running main application, so the test
    // sets the status by hand.
    state->mOpenAppStatus = true;
    struct Case {
        std::int32_t connection;
        std::int16_t onTheWire;
    };
    // Narrowing keeps the value modulo 65536, read as signed: 70000 - 65536 = 4464, 32768 - 65536
    // = -32768, -70000 + 65536 = -4464 and 65535 - 65536 = -1.
    const Case cases[] = {{-1, -1},        {0, 0},          {5, 5},     {70000, 4464},
                          {32768, -32768}, {-70000, -4464}, {65535, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.connection);
        // A reading that every case changes.
        controller->watcher().checkScannerAction(1234, 0);
        // Taken after the 1234 reading, so that an event from that reading falls into the earlier
        // count and not into the one checked.
        const auto before = recorder.callsAfterBarrier().size();
        controller->watcher().checkScannerAction(c.connection, 7);
        const std::vector<Call> calls = recorder.callsAfterBarrier();
        ASSERT_EQ(calls.size(), before + 1);
        // Calling front() on an empty vector is undefined, so an event without parameters has to
        // stop the test here.
        ASSERT_FALSE(calls.back().parameters.empty());
        EXPECT_EQ(calls.back().parameters.front(),
                  (Parameter{ae::kParam, ae::kTypeSInt16, hostBytes(c.onTheWire)}));
        // For 70000 the watcher must still hold 70000, although 4464 went out.
        EXPECT_EQ(controller->watcher().connectErr(), c.connection);
    }
}

// Without an address made at start, nothing goes out for the life of the controller, even once
// the main application is in place.
TEST_F(LinkTest, NoEventAtAllWhenTheMainApplicationWasMissingAtStart) {
    BundleTree late;
    // The agent's bundle lies inside PerchScan.app, but no main application has been made around
    // it yet. ownBundle is set before startController() so that the controller starts from this
    // tree.
    ownBundle = BundleTree::bundleAt(late.makeAgent(
        QStringLiteral("Applications/PerchScan.app/Contents/Library/LoginItems/PerchAgent.app")));
    auto controller = startController();
    EXPECT_FALSE(controller->link().target().has_value());
    late.makeMainApp(QStringLiteral("Applications/PerchScan.app"));
    // The locator finds the main application by now, so the silence checked below comes from the
    // address missing since the start and not from a missing path.
    ASSERT_FALSE(controller->locator().getMainAppPath().isEmpty());

    MainAppRecorder recorder;
    ASSERT_TRUE(recorder.ownsName());
    controller->watcher().terminateTimer();
    // With the status set to running, a closed main application cannot be the reason that nothing
    // goes out.
    state->mOpenAppStatus = true;
    controller->link().transConnectInfo(0, 1, 1);
    controller->link().transAppDataCheck(true);
    controller->link().transVersionPanelInfo();
    controller->link().transAppActiveWindowInfo();
    controller->link().transScanInfo(3);
    controller->link().transCloseAppInfo();
    controller->watcher().checkScannerAction(4, 1);
    // Incoming events still work without an address. The 2 sent here differs from the 1 passed to
    // checkScannerAction() above, so reading 2 back shows that this event was taken.
    ASSERT_EQ(perchctlSend({"org.perch.PerchAgent", "thZB", "Cnct", "PmSt:long:2"}).exitCode, 0);
    EXPECT_EQ(controller->watcher().buttonStatus(), 2u);
    EXPECT_TRUE(recorder.callsAfterBarrier().empty());
}

TEST(LinkAddressTest, AddressHoldsExactlyTheIdentifiersBytes) {
    // The identifiers cover plain, short, non-ASCII UTF-8 and 240-byte names, and nullopt stands
    // for an Info dictionary without the key. One literal is split before "code-App" because a hex
    // escape takes every hex digit that follows: unsplit, the c would be read as part of \xaf.
    const std::optional<std::string> identifiers[] = {"org.perch.PerchScan", "a.b",
                                                      "com.ex\xc3\xa4mple.\xc3\x9cn\xc3\xaf"
                                                      "code-App",
                                                      std::string(240, 'x'), std::nullopt};
    for (const auto& identifier : identifiers) {
        SCOPED_TRACE(identifier.value_or("no identifier"));
        BundleTree tree;
        Dictionary info = *BundleTree::builtInfo(PERCH_CONTRACT_APP).asDictionary();
        // The built application's own identifier goes first, so that the dictionary ends up with
        // one entry for the key, or with none in the nullopt case.
        std::erase_if(info, [](const auto& entry) { return entry.first == "CFBundleIdentifier"; });
        if (identifier)
            info.emplace_back("CFBundleIdentifier", Value(*identifier));
        tree.makeBundle(QStringLiteral("Applications/PerchScan.app"), Value(info),
                        PERCH_CONTRACT_APP "/Contents/MacOS/PerchScan");
        PerchAppCntlr controller(BundleTree::bundleAt(tree.makeAgent(QStringLiteral(
            "Applications/PerchScan.app/Contents/Library/LoginItems/PerchAgent.app"))));
        const auto address = perch::link::targetDescriptor(controller.locator().mainAppBundle());
        if (!identifier) {
            EXPECT_FALSE(address.has_value());
            continue;
        }
        ASSERT_TRUE(address.has_value());
        EXPECT_EQ(address->descriptorType, ae::kTypeBundleID);
        // Comparing whole byte sequences rules out a terminating zero or a length prefix: 240
        // characters must give exactly 240 bytes.
        EXPECT_EQ(address->data, Bytes(identifier->begin(), identifier->end()));
    }
}

// The reference main application takes each event and logs it as it came.
TEST_F(LinkTest, MainApplicationTakesEachEvent) {
    // The controller comes first because startMainApp() returns only once the agent has answered
    // the new process's status query.
    auto controller = startController();
    const pid_t mainApp = startMainApp();
    ASSERT_GT(mainApp, 0);
    struct Case {
        std::function<void(PerchAppCntlr&)> send;
        const char* line;
        bool waited;
    };
    const Case cases[] = {
        {[](PerchAppCntlr& c) { c.link().transConnectInfo(-1, 1, 1); },
         "event thZB/Cnct Parm:shor:-1 PmSt:long:1 PmLa:long:1", false},
        {[](PerchAppCntlr& c) { c.link().transAppDataCheck(true); }, "event thZB/Data", true},
        {[](PerchAppCntlr& c) { c.link().transVersionPanelInfo(); }, "event thZB/verI Parm:long:1",
         true},
        {[](PerchAppCntlr& c) { c.link().transAppActiveWindowInfo(); },
         "event thZB/actW Parm:long:1", false},
        {[](PerchAppCntlr& c) { c.link().transScanInfo(-1); }, "event thZB/Scan Parm:long:-1",
         false},
    };
    // The index runs over all event lines and not over those of one kind, so an extra or reordered
    // event shifts the lines and fails the case.
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        c.send(*controller);
        // A waited event has been taken by the time the operation returns.
        if (c.waited) {
            // countLines() does not wait, so the line must already be in the log at this point.
            // For the unwaited events only waitForNthLine() below can be used.
            EXPECT_EQ(countLines(c.line), 1);
        }
        EXPECT_EQ(waitForNthLine("event ", index++), c.line);
    }
    // Quit stays out of the table because it ends the process that the other cases need.
    controller->link().transCloseAppInfo();
    EXPECT_TRUE(log.waitForLine("event aevt/quit"));
    EXPECT_TRUE(log.waitForLine("quit"));
    // The logged "quit" comes from a process that is still running, so its actual end is waited
    // for separately.
    EXPECT_TRUE(waitFor([&] { return !processRuns(mainApp); }));
}

} // namespace
} // namespace perch::test
