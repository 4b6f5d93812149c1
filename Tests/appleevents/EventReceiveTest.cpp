// The test process receives: events come from stock D-Bus clients and from a second connection.
#include "EventTestSupport.h"
#include "TestSupport.h"
#include "platform/appleevents/EventWire.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QEventLoop>
#include <QThread>

#include <gtest/gtest.h>

#include <unistd.h>

namespace perch::test {
namespace {

// Goes on the wire as 0x6563686f, or 1701013615 in decimal. The gdbus and dbus-send tests below
// spell it out in those forms.
constexpr AEEventID kEcho = fourCharCode("echo");

// Puts an 'echo' handler on the process-wide receiver() before each test. That manager outlives
// the fixture, so SetUp registers again to capture the current one. Tests that need another
// behaviour add handlers under identifiers of their own and leave 'echo' alone.
class EventReceive : public ::testing::Test {
protected:
    void SetUp() override {
        receiver().setEventHandler(
            kTestClass, kEcho, [this](const AppleEvent& event, AppleEvent& reply) {
                ++handled;
                // Events arrive through the bus library, so the handler notes which thread it was
                // run on for a test to check.
                onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
                // Copies in the event's own order, so a reply that differs in order or content
                // shows a loss on the way in or out.
                for (const auto& [keyword, desc] : event.parameters())
                    reply.setParamDescriptor(keyword, desc);
            });
    }

    // A second connection of this process, standing for another application.
    static QDBusConnection client() {
        // Asking again for a connection name already in use gives back the same connection, so all
        // calls of client() share one, apart from the default session connection. Messages sent
        // through it therefore keep their order.
        return QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                             QStringLiteral("event-receive-client"));
    }

    // Builds a call of the signature uua(uuay): event class, event identifier, then the parameters
    // as wire::toArgument packs them.
    static QDBusMessage sendCall(AEEventID eventID, const wire::Parameters& parameters) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QLatin1String(kReceiverIdentifier), QLatin1String(wire::kObjectPath),
            QLatin1String(wire::kInterface), QLatin1String(wire::kSendMethod));
        call << kTestClass << eventID << wire::toArgument(parameters);
        return call;
    }

    // Calls over the client connection while this thread goes on answering.
    static QDBusMessage callFromClient(const QDBusMessage& call) {
        // The receiver answers on this very thread, so a blocking call would wait for a reply that
        // could not be produced. The call is asynchronous, and waitFor lets the event loop run the
        // handler until the reply is in.
        QDBusPendingCall pending = client().asyncCall(call);
        waitFor([&] { return pending.isFinished(); });
        return pending.reply();
    }

    // Counts runs of the 'echo' handler only; handlers that a test registers itself do not add to
    // it.
    int handled = 0;
    bool onMainThread = false;
};

// Arguments of a gdbus call to Send. gdbus asks the object for its introspection data and reads
// the texts by the signature found there, which is why plain numbers such as 0x74657374 can go out
// as uint32.
QStringList gdbusSend(const QString& eventClass, const QString& eventID,
                      const QString& parameters) {
    return {QStringLiteral("call"),
            QStringLiteral("--session"),
            QStringLiteral("--dest"),
            QLatin1String(kReceiverIdentifier),
            QStringLiteral("--object-path"),
            QLatin1String(wire::kObjectPath),
            QStringLiteral("--method"),
            QStringLiteral("org.perch.AppleEvents1.Send"),
            eventClass,
            eventID,
            parameters};
}

// The keywords are deliberately unsorted, so a receiver that sorted them would fail. Integer data
// is in little-endian bytes: 1 as a 'long' is 01 00 00 00, and -1 as a 'shor' is ff ff.
TEST_F(EventReceive, StockClientGetsTheReplyInOrder) {
    // 'test'/'echo' with 'zzzz' 'long' 1, 'Parm' 'shor' -1, 'aaaa' 'TEXT' "hi".
    const ProcessRun result = runToEnd(
        QStringLiteral("gdbus"),
        gdbusSend(QStringLiteral("0x74657374"), QStringLiteral("0x6563686f"),
                  QStringLiteral("[(0x7a7a7a7a, 0x6c6f6e67, [byte 0x01, 0x00, 0x00, 0x00]), "
                                 "(0x5061726d, 0x73686f72, [0xff, 0xff]), "
                                 "(0x61616161, 0x54455854, [0x68, 0x69])]")));
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    // The same three parameters as gdbus prints them, in decimal: 0x7a7a7a7a is 2054847098. It
    // writes the types on the first element of an array only, so the later ones stand bare.
    EXPECT_EQ(result.out.trimmed().toStdString(),
              "([(uint32 2054847098, uint32 1819242087, [byte 0x01, 0x00, 0x00, 0x00]), "
              "(1348563565, 1936224114, [0xff, 0xff]), "
              "(1633771873, 1413830740, [0x68, 0x69])],)");
    // One run, although gdbus also introspects the object: that request must not reach an event
    // handler.
    EXPECT_EQ(handled, 1);
    EXPECT_TRUE(onMainThread);
}

// Clients such as gdbus rely on this description to build their arguments, so the interface name
// and both a(uuay) signatures are part of what the receiver promises.
TEST_F(EventReceive, IntrospectionDescribesSend) {
    const ProcessRun result =
        runToEnd(QStringLiteral("gdbus"),
                 {QStringLiteral("introspect"), QStringLiteral("--session"),
                  QStringLiteral("--dest"), QLatin1String(kReceiverIdentifier),
                  QStringLiteral("--object-path"), QLatin1String(wire::kObjectPath)});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_TRUE(result.out.contains(u"interface org.perch.AppleEvents1"));
    EXPECT_TRUE(result.out.contains(u"in  a(uuay) parameters"));
    EXPECT_TRUE(result.out.contains(u"out a(uuay) replyParameters"));
}

// 0x6e6f6e65 is 'none'. The first pair has a known identifier under an unknown class, the second
// the reverse, so a lookup that matched on only one of the two would run the handler and fail
// here.
TEST_F(EventReceive, UnhandledEventsAreRefusedAndChangeNothing) {
    // An unknown class, and the known class 'test' with an unknown identifier.
    for (const auto& [eventClass, eventID] :
         {std::pair{QStringLiteral("0x6e6f6e65"), QStringLiteral("0x6563686f")},
          std::pair{QStringLiteral("0x74657374"), QStringLiteral("0x6e6f6e65")}}) {
        SCOPED_TRACE(eventClass.toStdString() + "/" + eventID.toStdString());
        const ProcessRun result =
            runToEnd(QStringLiteral("gdbus"),
                     gdbusSend(eventClass, eventID, QStringLiteral("[(1, 2, [byte 0x03])]")));
        ASSERT_TRUE(result.finished);
        EXPECT_NE(result.exitCode, 0);
        EXPECT_TRUE(result.err.contains(u"org.perch.AppleEvents1.Error.EventNotHandled"))
            << result.err.toStdString();
    }
    // Checked before the call below, which does run the handler and raises the count.
    EXPECT_EQ(handled, 0);
    // And the manager goes on answering.
    EXPECT_EQ(callFromClient(sendCall(kEcho, {})).type(), QDBusMessage::ReplyMessage);
}

// Uses dbus-send because it sends the types it is told to, whereas gdbus would fit the arguments
// to the introspected signature. The cases are no arguments, no parameters, an array of bytes in
// place of a(uuay), a string for the class, and a method that does not exist. 1952805748 is 'test'
// and 1701013615 is 'echo'.
TEST_F(EventReceive, WrongCallsAreRefused) {
    const QString send = QStringLiteral("org.perch.AppleEvents1.Send");
    const struct {
        QString method;
        QStringList arguments;
        QString error;
    } cases[] = {
        {send, {}, QStringLiteral("InvalidArgs")},
        {send,
         {QStringLiteral("uint32:1952805748"), QStringLiteral("uint32:1701013615")},
         QStringLiteral("InvalidArgs")},
        {send,
         {QStringLiteral("uint32:1952805748"), QStringLiteral("uint32:1701013615"),
          QStringLiteral("array:byte:1,2")},
         QStringLiteral("InvalidArgs")},
        {send,
         {QStringLiteral("string:test"), QStringLiteral("uint32:1701013615"),
          QStringLiteral("array:uint32:1,2")},
         QStringLiteral("InvalidArgs")},
        {QStringLiteral("org.perch.AppleEvents1.Post"),
         {QStringLiteral("uint32:1952805748"), QStringLiteral("uint32:1701013615")},
         QStringLiteral("UnknownMethod")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.method + u' ' + c.arguments.join(u' ')).toStdString());
        const ProcessRun result =
            runToEnd(QStringLiteral("dbus-send"),
                     QStringList{QStringLiteral("--session"), QStringLiteral("--print-reply"),
                                 QStringLiteral("--dest=") + QLatin1String(kReceiverIdentifier),
                                 QLatin1String(wire::kObjectPath), c.method} +
                         c.arguments);
        ASSERT_TRUE(result.finished);
        EXPECT_NE(result.exitCode, 0);
        // These are the bus's standard error names, unlike EventNotHandled, which belongs to the
        // receiver's own interface.
        EXPECT_TRUE(result.err.contains(QStringLiteral("org.freedesktop.DBus.Error.") + c.error))
            << result.err.toStdString();
    }
    // A wrong call has to be turned down before any handler sees it.
    EXPECT_EQ(handled, 0);
}

// Tries each limit at its last accepted value and one step beyond, then far beyond. The two
// parameters of 40000 bytes would each fit alone but make 80000 together, more than 64 KiB
// (65536), so the byte limit holds for the sum and not for each parameter.
TEST_F(EventReceive, OversizedEventsAreRefused) {
    const auto bytesParameter = [](std::size_t size) {
        return std::pair{ae::kParam, AEDesc{fourCharCode("TEXT"), Bytes(size, 0x61)}};
    };
    const auto manyParameters = [](std::size_t count) {
        // Each parameter has a keyword of its own and two bytes of data. 65 of them carry just 130
        // bytes, so that case can be refused for its count alone.
        wire::Parameters parameters;
        for (std::size_t i = 0; i < count; ++i)
            parameters.emplace_back(static_cast<AEKeyword>(i), AEDesc::withInt16(1));
        return parameters;
    };
    const struct {
        const char* name;
        wire::Parameters parameters;
        bool accepted;
    } cases[] = {
        {"64 parameters", manyParameters(wire::kMaxParameters), true},
        {"65 parameters", manyParameters(wire::kMaxParameters + 1), false},
        {"100000 parameters", manyParameters(100000), false},
        {"64 KiB", {bytesParameter(wire::kMaxParameterBytes)}, true},
        {"64 KiB and a byte", {bytesParameter(wire::kMaxParameterBytes + 1)}, false},
        {"two of 40000",
         {bytesParameter(40000), {ae::kReturn, bytesParameter(40000).second}},
         false},
        {"16 MiB", {bytesParameter(16u << 20)}, false},
    };
    int accepted = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QDBusMessage reply = callFromClient(sendCall(kEcho, c.parameters));
        if (c.accepted) {
            // Counted here rather than written as a number, so the check after the loop stays
            // right when a case is added.
            ++accepted;
            EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage)
                << reply.errorMessage().toStdString();
        } else {
            EXPECT_EQ(reply.errorName(),
                      QStringLiteral("org.freedesktop.DBus.Error.LimitsExceeded"));
        }
    }
    // Refused events must not have reached the handler: of the seven cases above, two are
    // accepted, so it ran twice.
    EXPECT_EQ(handled, accepted);
}

// An integer is read only when type and length agree. 'cccc' has two bytes under the four-byte
// type, 'dddd' four under the two-byte type, 'eeee' a good integer's bytes under 'TEXT', and
// 'ffff' no bytes. Each gives nullopt rather than a guessed or partial number.
TEST_F(EventReceive, IntegersOfTheWrongTypeOrSizeReadAsMissing) {
    std::vector<std::optional<std::int32_t>> read;
    // Pushes one result per parameter in order, so position i of read belongs to position i of
    // parameters.
    receiver().setEventHandler(kTestClass, fourCharCode("read"),
                               [&](const AppleEvent& event, AppleEvent&) {
                                   for (const auto& [keyword, desc] : event.parameters())
                                       read.push_back(desc.int32Value());
                               });
    const wire::Parameters parameters = {
        {fourCharCode("aaaa"), AEDesc::withInt16(-1)},
        {fourCharCode("bbbb"), AEDesc::withInt32(-70000)},
        {fourCharCode("cccc"), AEDesc{ae::kTypeSInt32, Bytes{1, 0}}},
        {fourCharCode("dddd"), AEDesc{ae::kTypeSInt16, Bytes{1, 0, 0, 0}}},
        {fourCharCode("eeee"), AEDesc{fourCharCode("TEXT"), AEDesc::withInt32(5).data}},
        {fourCharCode("ffff"), AEDesc{ae::kTypeSInt32, {}}},
    };
    ASSERT_EQ(callFromClient(sendCall(fourCharCode("read"), parameters)).type(),
              QDBusMessage::ReplyMessage);
    const std::vector<std::optional<std::int32_t>> expected = {
        -1, -70000, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    EXPECT_EQ(read, expected);
}

// The client connection belongs to this process, so the sender's process is our own. The
// identifier is there only while a handler runs; afterwards it is nullopt again, which is why the
// handler has to copy it out.
TEST_F(EventReceive, HandlerKnowsTheSendersProcess) {
    std::optional<pid_t> sender;
    receiver().setEventHandler(
        kTestClass, fourCharCode("whos"),
        [&](const AppleEvent&, AppleEvent&) { sender = receiver().currentSenderPid(); });
    ASSERT_EQ(callFromClient(sendCall(fourCharCode("whos"), {})).type(),
              QDBusMessage::ReplyMessage);
    EXPECT_EQ(sender, getpid());
    EXPECT_EQ(receiver().currentSenderPid(), std::nullopt);
}

TEST_F(EventReceive, NoReplyEventsRunTheirHandler) {
    // A true result means only that the message was queued. With no reply to wait for, the
    // handler's count is the sign that it arrived, and it can rise only once waitFor runs the
    // event loop.
    ASSERT_TRUE(client().send(sendCall(kEcho, {{ae::kParam, AEDesc::withInt32(1)}})));
    EXPECT_TRUE(waitFor([&] { return handled == 1; }));
}

// Events must be handled one after another even when a handler runs the event loop itself;
// otherwise a second handler would start in the middle of the first.
TEST_F(EventReceive, EventsWaitWhileAHandlerRunsANestedLoop) {
    QStringList order;
    std::optional<QDBusPendingCall> second;
    receiver().setEventHandler(kTestClass, fourCharCode("modl"),
                               [&](const AppleEvent&, AppleEvent&) {
                                   order << QStringLiteral("first begins");
                                   // As a modal window would: run the event loop for a while.
                                   waitFor([&] { return second && second->isFinished(); }, 1000);
                                   order << QStringLiteral("first ends");
                               });
    receiver().setEventHandler(
        kTestClass, fourCharCode("scnd"),
        [&](const AppleEvent&, AppleEvent&) { order << QStringLiteral("second"); });
    // Both go over the same connection, so 'modl' arrives before 'scnd'. Neither handler can start
    // before the waitFor below runs the event loop.
    ASSERT_TRUE(client().send(sendCall(fourCharCode("modl"), {})));
    second = client().asyncCall(sendCall(fourCharCode("scnd"), {}));
    ASSERT_TRUE(waitFor([&] { return second->isFinished(); }));
    EXPECT_EQ(second->reply().type(), QDBusMessage::ReplyMessage);
    // A nested dispatch would put "second" between the two entries of the first handler.
    EXPECT_EQ(order, (QStringList{QStringLiteral("first begins"), QStringLiteral("first ends"),
                                  QStringLiteral("second")}));
}

} // namespace
} // namespace perch::test
