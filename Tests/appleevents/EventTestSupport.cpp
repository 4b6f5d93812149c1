/*
 * Sets up both ends of the event tests. The receiving end is one manager for the whole process,
 * built on first use from a bundle written into the test home. The other end is a child process
 * that lives as long as its ServingPeer object and reports its bus name on its first line of
 * output.
 */
#include "EventTestSupport.h"

#include "TestSupport.h"
#include "platform/core/Bundle.h"
#include "platform/core/PropertyList.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>

namespace perch::test {

AppleEventManager& receiver() {
    // Built once and shared by later callers, so handlers set by one test are still there in the
    // next.
    static AppleEventManager* const manager = [] {
        const QString bundle = homeDir() + QStringLiteral("/Receiver.app");
        QDir().mkpath(bundle + QStringLiteral("/Contents"));
        QFile info(bundle + QStringLiteral("/Contents/Info.plist"));
        const std::string xml =
            plist::toXml(Value(Dictionary{{"CFBundleIdentifier", Value(kReceiverIdentifier)}}));
        if (info.open(QIODevice::WriteOnly))
            info.write(xml.data(), static_cast<qint64>(xml.size()));
        info.close();
        const auto receiverBundle = Bundle::withPath(bundle.toStdString());
        return AppleEventManager::shared(receiverBundle ? &*receiverBundle : nullptr);
    }();
    if (!manager)
        qFatal("no session bus for the event tests");
    return *manager;
}

ServingPeer::ServingPeer() {
    mProcess.start(QStringLiteral(EVENT_PEER), {QStringLiteral("serve")});
    if (!mProcess.waitForStarted(5000))
        return;
    // Also ends when the peer exits without a word; the line is then empty and so is mBusName.
    waitFor([&] { return mProcess.canReadLine() || mProcess.state() == QProcess::NotRunning; });
    const QString line = QString::fromUtf8(mProcess.readLine()).trimmed();
    if (line.startsWith(u"ready "))
        mBusName = line.mid(6);
}

ServingPeer::~ServingPeer() {
    endChild(mProcess);
    // The next peer can own the name only once the bus has seen this one go.
    waitFor([] {
        return !QDBusConnection::sessionBus().interface()->isServiceRegistered(
            QLatin1String(kPeerBusName));
    });
}

} // namespace perch::test
