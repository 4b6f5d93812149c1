// A process whose bundle's bus name it cannot own says why, at warning level, and goes on
// serving its event object.
#include "EventTestSupport.h"
#include "TestSupport.h"
#include "platform/core/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace perch::test {
namespace {

using ::testing::HasSubstr;

// What `perch-event-peer serve` started from executable said: the name it reported owning and
// what it wrote on its standard error.
struct PeerStart {
    bool ready = false;
    QString ownedName;
    std::string err;
};

PeerStart startPeer(const QString& executable) {
    QProcess peer;
    peer.start(executable, {QStringLiteral("serve")});
    PeerStart start;
    if (!peer.waitForStarted(5000))
        return start;
    waitFor([&] { return peer.canReadLine() || peer.state() == QProcess::NotRunning; });
    const QString line = QString::fromUtf8(peer.readLine()).trimmed();
    start.ready = line.startsWith(u"ready");
    start.ownedName = line.mid(6);
    endChild(peer);
    start.err = peer.readAllStandardError().toStdString();
    return start;
}

TEST(BusRegistration, ASecondProcessOfTheBundleSaysTheNameIsTaken) {
    const ServingPeer first;
    ASSERT_EQ(first.busName(), QLatin1String(kPeerBusName));

    const PeerStart second = startPeer(QStringLiteral(EVENT_PEER));
    ASSERT_TRUE(second.ready) << second.err;
    EXPECT_EQ(second.ownedName, QString());
    EXPECT_THAT(second.err, HasSubstr(std::string("perch.events: the bus name ") + kPeerBusName +
                                      " is owned by another connection"));
}

TEST(BusRegistration, AnIdentifierThatMakesNoBusNameIsSaid) {
    // The peer's program in a bundle whose identifier is longer than any bus name.
    const std::string identifier = "org.perch.test." + std::string(250, 'x');
    const QString bundle = homeDir() + QStringLiteral("/LongIdentifier.app");
    const QString executable = bundle + QStringLiteral("/Contents/MacOS/perch-event-peer");
    ASSERT_TRUE(QDir().mkpath(bundle + QStringLiteral("/Contents/MacOS")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(EVENT_PEER), executable));
    QFile info(bundle + QStringLiteral("/Contents/Info.plist"));
    ASSERT_TRUE(info.open(QIODevice::WriteOnly));
    const std::string xml = plist::toXml(
        Value(Dictionary{{"CFBundleIdentifier", Value(identifier)},
                         {"CFBundleExecutable", Value(std::string("perch-event-peer"))}}));
    info.write(xml.data(), static_cast<qint64>(xml.size()));
    info.close();

    const PeerStart peer = startPeer(executable);
    ASSERT_TRUE(peer.ready) << peer.err;
    EXPECT_EQ(peer.ownedName, QString());
    EXPECT_THAT(peer.err, HasSubstr("perch.events: no events can be received by bundle "
                                    "identifier: the identifier " +
                                    identifier + " makes no bus name"));
}

} // namespace
} // namespace perch::test
