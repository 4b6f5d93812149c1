#include "EventTestSupport.h"

#include "Bundle.h"
#include "PropertyList.h"
#include "TestSupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>

namespace perch::test {

AppleEventManager& receiver() {
    static AppleEventManager* const manager = [] {
        const QString bundle = homeDir() + QStringLiteral("/Receiver.app");
        QDir().mkpath(bundle + QStringLiteral("/Contents"));
        QFile info(bundle + QStringLiteral("/Contents/Info.plist"));
        const std::string xml =
            plist::toXml(Value(Dictionary{{"CFBundleIdentifier", Value(kReceiverIdentifier)}}));
        if (info.open(QIODevice::WriteOnly))
            info.write(xml.data(), static_cast<qint64>(xml.size()));
        info.close();
        Bundle::setMainBundlePathForTesting(bundle.toStdString());
        return AppleEventManager::shared();
    }();
    if (!manager)
        qFatal("no session bus for the event tests");
    return *manager;
}

AEDesc bundleTarget(std::string_view identifier) {
    return AEDesc{ae::kTypeBundleID, Bytes(identifier.begin(), identifier.end())};
}

ProcessResult runToEnd(const QString& program, const QStringList& arguments, int timeoutMs) {
    QProcess process;
    process.start(program, arguments);
    ProcessResult result;
    result.finished = process.waitForStarted(5000) &&
                      waitFor([&] { return process.state() == QProcess::NotRunning; }, timeoutMs);
    if (!result.finished) {
        process.kill();
        process.waitForFinished(1000);
        return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

ServingPeer::ServingPeer() {
    mProcess.start(QStringLiteral(EVENT_PEER), {QStringLiteral("serve")});
    if (!mProcess.waitForStarted(5000))
        return;
    waitFor([&] { return mProcess.canReadLine() || mProcess.state() == QProcess::NotRunning; });
    const QString line = QString::fromUtf8(mProcess.readLine()).trimmed();
    if (line.startsWith(u"ready "))
        mBusName = line.mid(6);
}

ServingPeer::~ServingPeer() {
    if (mProcess.state() != QProcess::NotRunning) {
        mProcess.terminate();
        if (!mProcess.waitForFinished(3000)) {
            mProcess.kill();
            mProcess.waitForFinished(1000);
        }
    }
    // The next peer can own the name only once the bus has seen this one go.
    waitFor([] {
        return !QDBusConnection::sessionBus().interface()->isServiceRegistered(
            QLatin1String(kPeerBusName));
    });
}

} // namespace perch::test
