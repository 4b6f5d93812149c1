// 100,000 events with no reply from another process, while this process keeps answering.
#include "EventTestSupport.h"
#include "ResidentMemory.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace perch::test {
namespace {

constexpr int kFloodEvents = 100000;
// Generous: the point is that memory does not grow with the number of events.
constexpr qint64 kMaxGrowthKiB = 32 * 1024;

TEST(EventFlood, ReceiverKeepsAnsweringWithinBoundedMemory) {
    int flooded = 0;
    std::int32_t lastValue = -1;
    std::optional<pid_t> sender;
    receiver().setEventHandler(kTestClass, fourCharCode("flod"),
                               [&](const AppleEvent& event, AppleEvent&) {
                                   if (flooded++ == 0)
                                       sender = receiver().currentSenderPid();
                                   lastValue = event.int32Param(ae::kParam);
                               });
    receiver().setEventHandler(
        kTestClass, fourCharCode("done"), [&](const AppleEvent&, AppleEvent& reply) {
            reply.setParamDescriptor(ae::kReturn, AEDesc::withInt32(flooded));
        });
    const qint64 before = residentKiB();
    ASSERT_GT(before, 0);

    QProcess peer;
    peer.start(QStringLiteral(EVENT_PEER),
               {QStringLiteral("flood"), QLatin1String(kReceiverIdentifier),
                QString::number(kFloodEvents)});
    ASSERT_TRUE(peer.waitForStarted(5000));
    const qint64 peerPid = peer.processId();
    ASSERT_TRUE(waitFor([&] { return peer.state() == QProcess::NotRunning; }, 240000));

    // The waited 'done' was answered after every flooded event had been handled.
    EXPECT_EQ(peer.exitCode(), 0) << peer.readAllStandardError().toStdString();
    EXPECT_EQ(peer.readAllStandardOutput().trimmed(), QByteArray::number(kFloodEvents));
    EXPECT_EQ(flooded, kFloodEvents);
    EXPECT_EQ(lastValue, kFloodEvents - 1);
    EXPECT_EQ(sender, peerPid);
    const qint64 after = residentKiB();
    EXPECT_LT(after - before, kMaxGrowthKiB) << before << " KiB before, " << after << " after";
}

} // namespace
} // namespace perch::test
