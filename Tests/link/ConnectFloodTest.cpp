// 100,000 connect events from a client to the agent while it runs its handlers and forwards each
// to the main application.
//
// The client sends them in bursts of 1,000 with no reply expected, each burst closed by a waited
// status query. The agent takes events one at a time on its main thread while the bus library
// reads them in as fast as they come: a client that never waits, sending faster than the agent
// handles and forwards them, makes the agent hold the backlog in memory (tens of MiB for
// 100,000). The bursts keep that backlog bounded, so what is measured is the agent's own memory
// over many events.
#include "LinkFixture.h"
#include "ResidentMemory.h"

#include <QFile>

#include <algorithm>

namespace perch::test {
namespace {

constexpr int kFloodEvents = 100000;
constexpr int kBurstEvents = 1000;
// Generous: the point is that memory does not grow with the number of events.
constexpr qint64 kMaxGrowthKiB = 32 * 1024;

// The last size bytes of the file at path.
QByteArray logEnd(const QString& path, qint64 size) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(std::max<qint64>(0, file.size() - size)))
        return {};
    return file.readAll();
}

TEST_F(LinkTest, AgentTakesAFloodOfConnectEventsWithinBoundedMemory) {
    auto controller = startController();
    ASSERT_GT(startMainApp(), 0);
    state->mIsValidWatchingDeviceBtn = false; // every forwarded event comes from the flood
    const qint64 before = residentKiB();
    ASSERT_GT(before, 0);

    const ProcessRun run =
        runToEnd(QStringLiteral(LINK_CLIENT),
                 {"flood", QString::number(kFloodEvents), QString::number(kBurstEvents)}, 240000);
    ASSERT_TRUE(run.finished);
    const qint64 after = residentKiB();

    // Every query was answered, the last one after every connect event had been handled: launch
    // type 2 with the last button status.
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out.trimmed(), QStringLiteral("2 %1").arg(kFloodEvents));
    EXPECT_EQ(controller->watcher().buttonStatus(), static_cast<std::uint32_t>(kFloodEvents));
    EXPECT_LT(after - before, kMaxGrowthKiB) << before << " KiB before, " << after << " after";

    // Each was forwarded to the main application, in order.
    const QByteArray last = QByteArray("event thZB/Cnct Parm:shor:0 PmSt:long:") +
                            QByteArray::number(kFloodEvents) + " PmLa:long:1\n";
    ASSERT_TRUE(waitFor([&] { return logEnd(log.path(), last.size()) == last; }, 120000));
    EXPECT_EQ(countLines("event thZB/Cnct"), kFloodEvents);
}

} // namespace
} // namespace perch::test
