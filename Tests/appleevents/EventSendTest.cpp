// The test process sends: to the peer process, and to recorders that misbehave on purpose.
#include "EventRecorder.h"
#include "EventTestSupport.h"
#include "TestSupport.h"
#include "platform/appleevents/EventWire.h"

#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

namespace perch::test {
namespace {

// The mode of a send that blocks until the reply, a failure or the time-out.
constexpr std::int32_t kWait = ae::kAEWaitReply | ae::kAECanInteract;
// Needs no escaping, so the same text serves as the recorder's bus name and as the identifier in
// the target.
constexpr char kRawIdentifier[] = "org.perch.test.Raw";

TEST(EventSend, RoundTripWithAnotherProcessKeepsParameterOrder) {
    const ServingPeer peer;
    // Both sides escape the peer's identifier the same way.
    ASSERT_EQ(peer.busName(), QLatin1String(kPeerBusName));

    AppleEvent event(kTestClass, fourCharCode("echo"));
    // The keywords are out of order and the data ranges from four bytes down to none, so sorting,
    // dropping empty data or trimming the keyword of four spaces would each show in the
    // comparison.
    event.setParamDescriptor(fourCharCode("zzzz"), AEDesc::withInt32(-7));
    event.setParamDescriptor(ae::kParam, AEDesc::withInt16(-1));
    event.setParamDescriptor(fourCharCode("aaaa"), AEDesc{fourCharCode("TEXT"), Bytes{'h', 'i'}});
    event.setParamDescriptor(fourCharCode("    "), AEDesc{fourCharCode("null"), {}});
    AppleEvent reply;
    ASSERT_EQ(receiver().sendMessage(event, bundleTarget(kPeerIdentifier), kWait,
                                     ae::kAEDefaultTimeout, &reply),
              ae::kNoErr);
    EXPECT_EQ(reply.parameters(), event.parameters());
}

TEST(EventSend, NoReplyEventsCarryTheFlagAndReturnAtOnce) {
    // The server never answers: a send that waited would end in a time-out.
    const EventRecorder server(QLatin1String(kRawIdentifier), EventRecorder::Answer::Nothing);
    ASSERT_TRUE(server.ownsName());
    // None of these asks to wait. kAEQueueReply and a plain 0 count as no-reply modes too.
    const std::int32_t noReplyModes[] = {ae::kAECanInteract, ae::kAENoReply | ae::kAECanInteract,
                                         ae::kAEQueueReply, 0};
    for (const std::int32_t mode : noReplyModes) {
        AppleEvent reply;
        // The mode doubles as the event identifier, so the recorder's list tells which mode each
        // call was sent with.
        EXPECT_EQ(receiver().sendMessage(AppleEvent(kTestClass, static_cast<AEEventID>(mode)),
                                         bundleTarget(kRawIdentifier), mode, ae::kAEDefaultTimeout,
                                         &reply),
                  ae::kNoErr);
        // The reply argument stays empty even though the send succeeds.
        EXPECT_TRUE(reply.parameters().empty());
    }
    // The contrast to the loop: the same silent server makes a waiting send fail, here after 100
    // ms, so the sends above cannot have waited.
    EXPECT_EQ(receiver().sendMessage(AppleEvent(kTestClass, fourCharCode("wait")),
                                     bundleTarget(kRawIdentifier), kWait, 100, nullptr),
              ae::kErrAETimeout);

    // Four modes and the waiting send make five calls. They may be recorded after the sends have
    // returned, hence the polling.
    ASSERT_TRUE(waitFor([&] { return server.calls().size() == std::size(noReplyModes) + 1; }));
    const auto calls = server.calls();
    for (std::size_t i = 0; i < std::size(noReplyModes); ++i) {
        EXPECT_EQ(calls[i].eventID, static_cast<AEEventID>(noReplyModes[i]));
        EXPECT_FALSE(calls[i].replyRequired) << "mode " << noReplyModes[i];
    }
    EXPECT_TRUE(calls.back().replyRequired);
}

// The default time-out and one of ten minutes (600000 ms) are both cut to kLongestReplyWait, while
// a shorter one of 500 ms is kept.
TEST(EventSend, WaitEndsWithinTheLongestReplyWait) {
    const EventRecorder server(QLatin1String(kRawIdentifier), EventRecorder::Answer::Nothing);
    ASSERT_TRUE(server.ownsName());
    const qint64 longest = kLongestReplyWait.count();
    const struct {
        long timeoutMs;
        qint64 expectedMs;
    } cases[] = {{ae::kAEDefaultTimeout, longest}, {10L * 60 * 1000, longest}, {500, 500}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.timeoutMs);
        QElapsedTimer elapsed;
        elapsed.start();
        EXPECT_EQ(receiver().sendMessage(AppleEvent(kTestClass, fourCharCode("slow")),
                                         bundleTarget(kRawIdentifier), kWait, c.timeoutMs, nullptr),
                  ae::kErrAETimeout);
        // The bus library's timers are coarse: they may fire up to 5% early.
        EXPECT_GE(elapsed.elapsed(), c.expectedMs * 9 / 10);
        // For 500 ms the accepted span is 450 to under 2500 ms; the wide upper margin allows for a
        // busy machine.
        EXPECT_LT(elapsed.elapsed(), c.expectedMs + 2000);
    }
}

TEST(EventSend, FailuresGiveTheirStatus) {
    const ServingPeer peer;
    const EventRecorder wrongSignature(QStringLiteral("org.perch.test.Wrong"),
                                       EventRecorder::Answer::WrongSignature);
    const EventRecorder tooMany(QStringLiteral("org.perch.test.Many"),
                                EventRecorder::Answer::TooManyParameters);
    ASSERT_TRUE(wrongSignature.ownsName() && tooMany.ownsName());

    // A single byte over the limit. The peer does have an 'echo' handler, so the failure is due to
    // the size alone.
    AppleEvent oversized(kTestClass, fourCharCode("echo"));
    oversized.setParamDescriptor(
        ae::kParam, AEDesc{ae::kTypeStatusReply, Bytes(wire::kMaxParameterBytes + 1, 'x')});
    const AppleEvent echo(kTestClass, fourCharCode("echo"));
    // The first three are faults of the request itself and give kParamErr; 1000 characters are
    // beyond the 255 that D-Bus allows a name. The others depend on the far side: no owner, no
    // handler, or a reply that cannot be accepted.
    const struct {
        const char* name;
        AppleEvent event;
        AEDesc target;
        std::int32_t status;
    } cases[] = {
        {"target not a bundle identifier", echo, AEDesc::withInt32(1), ae::kParamErr},
        {"identifier without a bus name", echo, bundleTarget(std::string(1000, 'x')),
         ae::kParamErr},
        {"event over the limits", oversized, bundleTarget(kPeerIdentifier), ae::kParamErr},
        {"nobody owns the name", echo, bundleTarget("org.perch.test.Nobody"), ae::kProcNotFound},
        {"no handler", AppleEvent(kTestClass, fourCharCode("none")), bundleTarget(kPeerIdentifier),
         ae::kErrAEEventNotHandled},
        {"reply of the wrong signature", echo, bundleTarget("org.perch.test.Wrong"),
         ae::kErrAECorruptData},
        {"reply over the limits", echo, bundleTarget("org.perch.test.Many"), ae::kErrAECorruptData},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts with a recognisable value, because a failed send must leave the caller's reply as
        // it was.
        AppleEvent reply(kTestClass, fourCharCode("left"));
        EXPECT_EQ(receiver().sendMessage(c.event, c.target, kWait, ae::kAEDefaultTimeout, &reply),
                  c.status);
        EXPECT_EQ(reply, AppleEvent(kTestClass, fourCharCode("left")));
    }
}

// A waiting send must not run the event loop, or handlers and timers would run in the middle of
// the caller's code.
TEST(EventSend, NothingElseRunsWhileASendWaits) {
    const ServingPeer peer;
    bool noteHandled = false;
    bool timerFired = false;
    receiver().setEventHandler(kTestClass, fourCharCode("note"),
                               [&](const AppleEvent&, AppleEvent&) { noteHandled = true; });
    // Due at once, so it would fire on the first turn of any event loop run during the send.
    QTimer::singleShot(0, [&] { timerFired = true; });

    // The peer sends 'note' to us before it replies to 'back'.
    AppleEvent back(kTestClass, fourCharCode("back"));
    // Tells the peer which bundle to send its 'note' to.
    back.setParamDescriptor(ae::kTypeBundleID, bundleTarget(kReceiverIdentifier));
    ASSERT_EQ(receiver().sendMessage(back, bundleTarget(kPeerIdentifier), kWait,
                                     ae::kAEDefaultTimeout, nullptr),
              ae::kNoErr);
    // The reply is already here and the peer sent 'note' before it, so the note was held back, not
    // merely late.
    EXPECT_FALSE(noteHandled);
    EXPECT_FALSE(timerFired);
    // Held back is not lost: both run as soon as the event loop does.
    EXPECT_TRUE(waitFor([&] { return noteHandled && timerFired; }));
}

} // namespace
} // namespace perch::test
