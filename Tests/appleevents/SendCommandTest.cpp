// `perchctl send`, run as a process against this test process and an event recorder.
#include "EventRecorder.h"
#include "EventTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace perch::test {
namespace {

// The receiver copies the event's parameters into its reply, so the printed lines must follow the
// order of the arguments: zzzz is given before aaaa and stays before it.
TEST(SendCommand, PrintsTheReplysParametersInOrder) {
    receiver().setEventHandler(kTestClass, fourCharCode("echo"),
                               [](const AppleEvent& event, AppleEvent& reply) {
                                   for (const auto& [keyword, desc] : event.parameters())
                                       reply.setParamDescriptor(keyword, desc);
                               });
    const ProcessRun result = perchctlSend(
        {QLatin1String(kReceiverIdentifier), QStringLiteral("test"), QStringLiteral("echo"),
         QStringLiteral("Parm:shor:-1"), QStringLiteral("PmSt:long:4294967295"),
         QStringLiteral("PmLa:long:0x10"), QStringLiteral("Rtrn:appa:<dict>a:b</dict>"),
         QStringLiteral("zzzz:long:hex:0102"), QStringLiteral("aaaa:TEXT:hi")});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    // 4294967295 is 0xFFFFFFFF, which fits the 32 bits of a long and prints signed as -1; 0x10
    // prints as 16. The two bytes of hex:0102 are too few for a long, so they come out as hex
    // again, and so does TEXT, where hi is the bytes 68 69.
    EXPECT_EQ(result.out, QStringLiteral("Parm shor -1\n"
                                         "PmSt long -1\n"
                                         "PmLa long 16\n"
                                         "Rtrn appa <dict>a:b</dict>\n"
                                         "zzzz long hex:0102\n"
                                         "aaaa TEXT hex:6869\n"));
}

TEST(SendCommand, NoWaitSendsWithTheNoReplyFlag) {
    // This recorder gives no answer, so an exit code of 0 shows that the command did not depend on
    // one.
    const EventRecorder server(QStringLiteral("org.perch.test.Raw"),
                               EventRecorder::Answer::Nothing);
    // Without the name the command would have nobody to send to, and the checks below would fail
    // for an unrelated reason.
    ASSERT_TRUE(server.ownsName());
    const ProcessRun result = perchctlSend(
        {QStringLiteral("--no-wait"), QStringLiteral("org.perch.test.Raw"), QStringLiteral("thZB"),
         QStringLiteral("actW"), QStringLiteral("Parm:long:1")});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    // The command can exit before the recorder has noted the call, so the count is polled. The
    // uses of front() below need that one call to be there.
    ASSERT_TRUE(waitFor([&] { return server.calls().size() == 1; }));
    EXPECT_EQ(server.calls().front().eventID, ae::kActivateWindow);
    EXPECT_FALSE(server.calls().front().replyRequired);
}

TEST(SendCommand, FailuresExitNonzero) {
    // No process owns this name, so the send fails. Exit code 1 stands for a failed send, apart
    // from the 2 that bad arguments give.
    const ProcessRun nobody = perchctlSend(
        {QStringLiteral("org.perch.test.Nobody"), QStringLiteral("evCT"), QStringLiteral("CkSt")});
    ASSERT_TRUE(nobody.finished);
    EXPECT_EQ(nobody.exitCode, 1);
    EXPECT_TRUE(nobody.err.contains(u"status -600")) << nobody.err.toStdString();

    // Here the receiver is running but the test sets no handler for this event, so the status
    // differs from that of an absent receiver.
    const ProcessRun unhandled = perchctlSend(
        {QLatin1String(kReceiverIdentifier), QStringLiteral("test"), QStringLiteral("none")});
    ASSERT_TRUE(unhandled.finished);
    EXPECT_EQ(unhandled.exitCode, 1);
    EXPECT_TRUE(unhandled.err.contains(u"status -1708")) << unhandled.err.toStdString();
}

TEST(SendCommand, BadArgumentsShowTheUsage) {
    const QString id = QLatin1String(kReceiverIdentifier);
    // The numbers sit just past a limit: 4294967296 is one more than the value accepted in the
    // first test, and 32768 is one more than the largest signed 16-bit number. Codes need four
    // characters, which rules out tes, echo! and lon; hex:123 has an odd number of digits.
    const QStringList cases[] = {
        {},
        {id},
        {id, QStringLiteral("test")},
        {id, QStringLiteral("tes"), QStringLiteral("echo")},
        {id, QStringLiteral("test"), QStringLiteral("echo!")},
        {QString(), QStringLiteral("test"), QStringLiteral("echo")},
        {id, QStringLiteral("test"), QStringLiteral("echo"), QStringLiteral("Parm:long")},
        {id, QStringLiteral("test"), QStringLiteral("echo"), QStringLiteral("Parm:long:x")},
        {id, QStringLiteral("test"), QStringLiteral("echo"),
         QStringLiteral("Parm:long:4294967296")},
        {id, QStringLiteral("test"), QStringLiteral("echo"), QStringLiteral("Parm:shor:32768")},
        {id, QStringLiteral("test"), QStringLiteral("echo"), QStringLiteral("Parm:lon:1")},
        {id, QStringLiteral("test"), QStringLiteral("echo"), QStringLiteral("Parm:TEXT:hex:123")},
        {id, QStringLiteral("test"), QStringLiteral("echo"), QStringLiteral("Parm:TEXT:hex:zz")},
        {QStringLiteral("--timeout"), QStringLiteral("0"), id, QStringLiteral("test"),
         QStringLiteral("echo")},
        {QStringLiteral("--timeout")},
        {QStringLiteral("--wait-forever"), id, QStringLiteral("test"), QStringLiteral("echo")},
    };
    for (const QStringList& arguments : cases) {
        // Adds the arguments to the message of a failed check, which would not otherwise say which
        // case ran.
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        const ProcessRun result = perchctlSend(arguments);
        ASSERT_TRUE(result.finished);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_TRUE(result.err.startsWith(u"usage: perchctl send")) << result.err.toStdString();
    }
}

} // namespace
} // namespace perch::test
