/*
 * Answers event calls on a connection and thread of its own, so that a test can block in a send
 * and still be answered. The constructor puts the object on the bus before the name, and QtDBus
 * hands each incoming call to the object in the object's thread. There the call is decoded and
 * stored under a mutex, then answered as the chosen Answer says. calls() copies the list under the
 * same mutex, from whichever thread asks.
 */
#include "EventRecorder.h"

#include "TestSupport.h"
#include "platform/appleevents/EventWire.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QMutex>
#include <QMutexLocker>

namespace perch::test {
namespace {

std::vector<EventRecorder::Parameter> readParameters(const QVariant& argument) {
    std::vector<EventRecorder::Parameter> parameters;
    const auto array = argument.value<QDBusArgument>();
    array.beginArray();
    while (!array.atEnd()) {
        EventRecorder::Parameter parameter;
        array.beginStructure();
        array >> parameter.keyword >> parameter.type >> parameter.data;
        array.endStructure();
        parameters.push_back(parameter);
    }
    array.endArray();
    return parameters;
}

// A reply with one parameter more than an event may carry.
QVariant tooManyParameters() {
    wire::Parameters parameters;
    // The bound is inclusive: with a limit of 4, i would run from 0 to 4 and make 5 parameters,
    // each under a keyword of its own.
    for (std::size_t i = 0; i <= wire::kMaxParameters; ++i)
        parameters.emplace_back(static_cast<AEKeyword>(i),
                                AEDesc::withInt32(static_cast<std::int32_t>(i)));
    return wire::toArgument(parameters);
}

} // namespace

class EventRecorder::Object : public QDBusVirtualObject {
public:
    explicit Object(Answer answer) : mAnswer(answer) {}

    std::vector<Call> calls() const {
        const QMutexLocker lock(&mMutex);
        return mCalls;
    }

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const QVariantList arguments = message.arguments();
        if (message.member() != QLatin1String(wire::kSendMethod) || arguments.size() != 3)
            return false;
        {
            // Stored before the reply goes out, so that a sender whose send was answered finds its
            // call in calls() already. The block ends the lock before anything is sent.
            const QMutexLocker lock(&mMutex);
            mCalls.push_back({arguments[0].toUInt(), arguments[1].toUInt(),
                              readParameters(arguments[2]), message.isReplyRequired()});
        }
        if (!message.isReplyRequired())
            return true;
        switch (mAnswer) {
        // Returning true without a reply leaves the sender waiting until its own timeout; false
        // would make QtDBus answer with an error.
        case Answer::Nothing:
            break;
        case Answer::NoParameters:
            connection.send(message.createReply(wire::toArgument({})));
            break;
        case Answer::WrongSignature:
            connection.send(message.createReply(QStringLiteral("not parameters")));
            break;
        case Answer::TooManyParameters:
            connection.send(message.createReply(tooManyParameters()));
            break;
        }
        return true;
    }

private:
    const Answer mAnswer;
    mutable QMutex mMutex;
    std::vector<Call> mCalls;
};

EventRecorder::EventRecorder(const QString& busName, Answer answer)
    : mBusName(busName), mConnectionName(QStringLiteral("event-recorder-") + busName),
      mConnection(QDBusConnection::connectToBus(QDBusConnection::SessionBus, mConnectionName)),
      mObject(std::make_unique<Object>(answer)) {
    // Moved before it is registered, so that even the first call runs in mThread and not in the
    // test's blocked thread.
    mObject->moveToThread(&mThread);
    mThread.start();
    mConnection.registerVirtualObject(QLatin1String(wire::kObjectPath), mObject.get());
    mOwnsName = waitFor([this] { return mConnection.registerService(mBusName); });
}

EventRecorder::~EventRecorder() {
    // Released here and now, so that the next owner can take the name at once.
    mConnection.unregisterService(mBusName);
    mConnection.unregisterObject(QLatin1String(wire::kObjectPath));
    QDBusConnection::disconnectFromBus(mConnectionName);
    // mObject lives in mThread and is destroyed after this body, so the thread has to have ended
    // by then; destroying a running QThread is fatal too.
    mThread.quit();
    mThread.wait();
}

std::vector<EventRecorder::Call> EventRecorder::calls() const { return mObject->calls(); }

void PrintTo(const EventRecorder::Call& call, std::ostream* os) {
    *os << fourCharCodeText(call.eventClass) << "/" << fourCharCodeText(call.eventID);
    for (const auto& parameter : call.parameters)
        *os << " " << fourCharCodeText(parameter.keyword) << ":" << fourCharCodeText(parameter.type)
            << ":" << parameter.data.toHex().toStdString();
    *os << (call.replyRequired ? " (reply required)" : " (no reply)");
}

} // namespace perch::test
