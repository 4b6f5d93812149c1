#include "MainAppRecorder.h"

#include "AppleEventManager.h"
#include "EventWire.h"
#include "TestSupport.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QMutex>
#include <QMutexLocker>

#include <ostream>

namespace perch::test {
namespace {

constexpr char kConnectionName[] = "main-app-recorder";
constexpr char kMainAppBusName[] = "org.perch.PerchScan";
// The event that closes a recording; it is not recorded.
constexpr AEEventClass kBarrierClass = fourCharCode("barr");

std::vector<MainAppRecorder::Parameter> readParameters(const QVariant& argument) {
    std::vector<MainAppRecorder::Parameter> parameters;
    const auto array = argument.value<QDBusArgument>();
    array.beginArray();
    while (!array.atEnd()) {
        MainAppRecorder::Parameter parameter;
        array.beginStructure();
        array >> parameter.keyword >> parameter.type >> parameter.data;
        array.endStructure();
        parameters.push_back(parameter);
    }
    array.endArray();
    return parameters;
}

} // namespace

class MainAppRecorder::Object : public QDBusVirtualObject {
public:
    explicit Object(const QDBusConnection& connection) : mConnection(connection) {}

    std::vector<Call> calls() const {
        const QMutexLocker lock(&mMutex);
        return mCalls;
    }

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override {
        const QVariantList arguments = message.arguments();
        if (message.member() != QLatin1String(wire::kSendMethod) || arguments.size() != 3)
            return false;
        const Call call{arguments[0].toUInt(), arguments[1].toUInt(), readParameters(arguments[2]),
                        message.isReplyRequired()};
        if (call.eventClass != kBarrierClass) {
            const QMutexLocker lock(&mMutex);
            mCalls.push_back(call);
        }
        if (message.isReplyRequired())
            mConnection.send(message.createReply(wire::toArgument({})));
        return true;
    }

private:
    QDBusConnection mConnection;
    mutable QMutex mMutex;
    std::vector<Call> mCalls;
};

MainAppRecorder::MainAppRecorder()
    : mConnection(QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                                QLatin1String(kConnectionName))),
      mObject(std::make_unique<Object>(mConnection)) {
    mObject->moveToThread(&mThread);
    mThread.start();
    mConnection.registerVirtualObject(QLatin1String(wire::kObjectPath), mObject.get());
    // A main application that a test has just ended may still hold the name for a moment.
    mOwnsName =
        waitFor([this] { return mConnection.registerService(QLatin1String(kMainAppBusName)); });
}

MainAppRecorder::~MainAppRecorder() {
    // Released here and now, so that the next owner can take the name at once.
    mConnection.unregisterService(QLatin1String(kMainAppBusName));
    mConnection.unregisterObject(QLatin1String(wire::kObjectPath));
    QDBusConnection::disconnectFromBus(QLatin1String(kConnectionName));
    mThread.quit();
    mThread.wait();
}

std::vector<MainAppRecorder::Call> MainAppRecorder::callsAfterBarrier() const {
    // The bus keeps the order of one connection's messages: once the barrier is answered, all
    // that this process sent before it has been recorded.
    const std::string_view identifier = kMainAppBusName;
    AppleEventManager::shared()->sendMessage(
        AppleEvent(kBarrierClass, kBarrierClass),
        AEDesc{ae::kTypeBundleID, Bytes(identifier.begin(), identifier.end())}, ae::kAEWaitReply,
        ae::kAEDefaultTimeout, nullptr);
    return mObject->calls();
}

void PrintTo(const MainAppRecorder::Call& call, std::ostream* os) {
    *os << fourCharCodeText(call.eventClass) << "/" << fourCharCodeText(call.eventID);
    for (const auto& parameter : call.parameters)
        *os << " " << fourCharCodeText(parameter.keyword) << ":" << fourCharCodeText(parameter.type)
            << ":" << parameter.data.toHex().toStdString();
    *os << (call.replyRequired ? " (reply required)" : " (no reply)");
}

} // namespace perch::test
