// Stock D-Bus clients (gdbus, dbus-send, busctl), not our code, speak to the agent and to the
// reference main application as docs/link-protocol.md shows.
#include "LinkFixture.h"

#include "platform/core/PropertyList.h"

#include <QRegularExpression>

namespace perch::test {
namespace {

// The gdbus arguments up to the method name. A test appends event class, event ID and parameter
// array, in that order, as three GVariant texts; the codes are four characters read as one number,
// so 'evCT' is 0x65764354.
const QStringList kAgentCall = {"call",          "--session",
                                "--dest",        "org.perch.PerchAgent",
                                "--object-path", "/org/perch/AppleEvents",
                                "--method",      "org.perch.AppleEvents1.Send"};

// Ends at --method, so the caller appends the full method name first and then that method's own
// arguments.
const QStringList kControlCall = {"call",          "--session",
                                  "--dest",        "org.perch.PerchScan",
                                  "--object-path", "/org/perch/PerchScan/Control",
                                  "--method"};

// A GVariant text for bytes: "[byte 0x01, 0x00]".
QString gvariantBytes(const QByteArray& bytes) {
    // The word byte before the first element gives the type of the whole array, so bytes must hold
    // at least one byte: without an element the type word has nothing to apply to.
    QStringList items;
    // Going through unsigned char, a byte such as 0xFF is written 0xff whether or not char is
    // signed. Width 2 with fill 0 turns 1 into 0x01.
    for (const char byte : bytes)
        items << QStringLiteral("0x%1").arg(static_cast<unsigned char>(byte), 2, 16, QChar(u'0'));
    return QStringLiteral("[byte ") + items.join(QStringLiteral(", ")) + u']';
}

// The one ('Rtrn', 'appa', bytes) of a gdbus reply, read back from its text.
std::optional<Value> statusReplyOf(const QString& gdbusOutput) {
    // gdbus prints the codes in decimal: 1383363182 is 0x5274726e, 'Rtrn', and 1634758753 is
    // 0x61707061, 'appa'. The pattern is anchored at both ends, so a reply with a second parameter
    // does not match and gives nullopt.
    static const QRegularExpression parameter(QStringLiteral(
        R"(^\(\[\(uint32 1383363182, uint32 1634758753, \[byte ([0-9a-fx, ]*)\]\)\],\)$)"));
    const QRegularExpressionMatch match = parameter.match(gdbusOutput.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    QByteArray bytes;
    // Base 16 accepts the 0x prefix: the item 0x3c becomes 60, the '<' that opens the XML.
    for (const QString& item : match.captured(1).split(QStringLiteral(", ")))
        bytes.append(static_cast<char>(item.toUInt(nullptr, 16)));
    return plist::parse(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// The steps share one agent and build on each other: the button status goes from 3 to 1 with the
// connect event, and the watch switch goes off with gdbus and on again with busctl. The last two
// calls are refused, and the end of the test checks that they left this state alone.
TEST_F(LinkTest, StockClientsSpeakToTheAgent) {
    // The scanner reports what the fields hold, so that no tick changes them.
    setScanner(0, 3);
    auto controller = startController();
    controller->watcher().terminateTimer();
    controller->watcher().noteButtonStatus(3);
    // As in the documented session, the main application runs: a client's own end is not the
    // main application's.
    ASSERT_GT(startMainApp(), 0);
    {
        SCOPED_TRACE("status query with gdbus");
        // 0x436b5374 is 'CkSt', the status query. It takes no parameters, hence the empty array.
        const ProcessRun run =
            runToEnd("gdbus", kAgentCall + QStringList{"0x65764354", "0x436b5374", "[]"});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(statusReplyOf(run.out),
                  Value(Dictionary{{"BEXCom_LaunchType", Value::integer(2)},
                                   {"BEXCom_DataForScan", Value::integer(3)}}))
            << run.out.toStdString();
        EXPECT_TRUE(controller->state().mOpenAppStatus);
    }
    // Answering a status query starts the polling again, so the timer has to be stopped once more
    // before the following steps.
    controller->watcher().terminateTimer();
    {
        SCOPED_TRACE("watch switch off with gdbus, 'Parm' 'long' 0");
        // The std::int32_t 0 travels as four bytes, here [byte 0x00, 0x00, 0x00, 0x00]. The event
        // ID below, 0x54696d72, is 'Timr'.
        const QString parameters = QStringLiteral("[(0x5061726d, 0x6c6f6e67, %1)]")
                                       .arg(gvariantBytes(hostBytes(std::int32_t{0})));
        const ProcessRun run =
            runToEnd("gdbus", kAgentCall + QStringList{"0x65764354", "0x54696d72", parameters});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        // An empty array has no element to show its type, so gdbus writes the type out in front:
        // @a(uuay).
        EXPECT_EQ(run.out.trimmed(), "(@a(uuay) [],)");
        EXPECT_FALSE(controller->state().mIsValidWatchingDeviceBtn);
    }
    {
        SCOPED_TRACE("connect event with gdbus, 'PmSt' 1 and 'PmLa' 0");
        // 'PmSt' carries the new button status and 'PmLa' the last one; the event itself is
        // 'thZB'/'Cnct'. The status was 3 until now, so reading 1 afterwards shows that the event
        // was taken.
        const QString parameters =
            QStringLiteral("[(0x506d5374, 0x6c6f6e67, %1), (0x506d4c61, 0x6c6f6e67, %2)]")
                .arg(gvariantBytes(hostBytes(std::int32_t{1})),
                     gvariantBytes(hostBytes(std::int32_t{0})));
        const ProcessRun run =
            runToEnd("gdbus", kAgentCall + QStringList{"0x74685a42", "0x436e6374", parameters});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(controller->watcher().buttonStatus(), 1u);
    }
    {
        SCOPED_TRACE("watch switch on with busctl, no reply expected");
        const QByteArray one = hostBytes(std::int32_t{1});
        // busctl takes the signature as text and the values flat after it. Each array starts with
        // its length: "1" is the one parameter in the outer array, "4" the number of bytes that
        // follow, each as a decimal argument of its own.
        QStringList arguments = {"--user",
                                 "call",
                                 "--expect-reply=no",
                                 "org.perch.PerchAgent",
                                 "/org/perch/AppleEvents",
                                 "org.perch.AppleEvents1",
                                 "Send",
                                 "uua(uuay)",
                                 "0x65764354",
                                 "0x54696d72",
                                 "1",
                                 "0x5061726d",
                                 "0x6c6f6e67",
                                 "4"};
        for (const char byte : one)
            arguments << QString::number(static_cast<unsigned char>(byte));
        const ProcessRun run = runToEnd("busctl", arguments);
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        // Without a reply busctl can end before the agent has handled the event, so the change is
        // waited for instead of read at once.
        EXPECT_TRUE(waitFor([&] { return controller->state().mIsValidWatchingDeviceBtn; }));
    }
    {
        SCOPED_TRACE("an event the agent does not take, with gdbus");
        // 0x58787878 is 'Xxxx', under the same class as the status query, so it is the event ID
        // that finds no handler.
        const ProcessRun run =
            runToEnd("gdbus", kAgentCall + QStringList{"0x65764354", "0x58787878", "[]"});
        EXPECT_NE(run.exitCode, 0);
        EXPECT_TRUE(run.err.contains("GDBus.Error:org.perch.AppleEvents1.Error.EventNotHandled: "
                                     "No handler for event 'evCT'/'Xxxx'"))
            << run.err.toStdString();
    }
    {
        SCOPED_TRACE("the wrong arguments, with dbus-send");
        // dbus-send gets the codes in decimal: 1702249300 is 'evCT' and 1131107188 is 'CkSt'. Both
        // are valid, so the refusal comes from the parameter array that is left out.
        const ProcessRun run =
            runToEnd("dbus-send", {"--session", "--print-reply", "--dest=org.perch.PerchAgent",
                                   "/org/perch/AppleEvents", "org.perch.AppleEvents1.Send",
                                   "uint32:1702249300", "uint32:1131107188"});
        EXPECT_NE(run.exitCode, 0);
        EXPECT_TRUE(run.err.contains("Error org.freedesktop.DBus.Error.InvalidArgs: "
                                     "Send takes (uua(uuay)), not (uu)"))
            << run.err.toStdString();
    }
    // 1 is still the value from the connect event, and the switch is still on from the busctl
    // call.
    EXPECT_EQ(controller->watcher().buttonStatus(), 1u);
    EXPECT_TRUE(controller->state().mIsValidWatchingDeviceBtn);
}

// gdbus calls the main application here, which in turn sends the event to the agent. Each step
// therefore checks two things: the reply of the control call, and the change that arrives at the
// agent.
TEST_F(LinkTest, MainApplicationControlFromGdbus) {
    auto controller = startController();
    ASSERT_GT(startMainApp(), 0);
    // Off beforehand, so that the switch seen on further down can be put down to SendWatchSwitch.
    state->mIsValidWatchingDeviceBtn = false;
    {
        SCOPED_TRACE("SendConnect");
        const ProcessRun run =
            runToEnd("gdbus", kControlCall + QStringList{"org.perch.PerchScan.Control1.SendConnect",
                                                         "4", "0"});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.out.trimmed(), "(0,)");
        EXPECT_TRUE(waitFor([&] { return controller->watcher().buttonStatus() == 4u; }));
    }
    {
        SCOPED_TRACE("SendWatchSwitch");
        const ProcessRun run =
            runToEnd("gdbus", kControlCall +
                                  QStringList{"org.perch.PerchScan.Control1.SendWatchSwitch", "1"});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.out.trimmed(), "(0,)");
        EXPECT_TRUE(waitFor([&] { return controller->state().mIsValidWatchingDeviceBtn; }));
    }
    {
        SCOPED_TRACE("SetDataReplyDelay");
        // The -- ends gdbus's options; without it -1 would be read as an option and not as the
        // delay.
        const ProcessRun run = runToEnd(
            "gdbus", kControlCall +
                         QStringList{"org.perch.PerchScan.Control1.SetDataReplyDelay", "--", "-1"});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        // The method returns no value, so the reply is an empty tuple, unlike the (0,) of the two
        // calls before.
        EXPECT_EQ(run.out.trimmed(), "()");
        // Held now: a 'Data' from a stock client gets no answer within its time-out.
        const ProcessRun held = runToEnd(
            "gdbus", {"call", "--session", "--timeout", "1", "--dest", "org.perch.PerchScan",
                      "--object-path", "/org/perch/AppleEvents", "--method",
                      "org.perch.AppleEvents1.Send", "0x74685a42", "0x44617461", "[]"});
        EXPECT_NE(held.exitCode, 0);
        EXPECT_TRUE(held.err.contains("Timeout was reached")) << held.err.toStdString();
    }
}

} // namespace
} // namespace perch::test
