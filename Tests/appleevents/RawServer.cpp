/*
 * Owns a bus name and answers calls wrongly or not at all, while recording them. The object that
 * takes the calls lives on a thread of its own, so it still answers while the test thread is
 * blocked in a send. The list of calls is therefore shared by two threads and guarded by a mutex.
 */
#include "RawServer.h"

#include "EventWire.h"

#include <QDBusMessage>
#include <QMutexLocker>

namespace perch::test {

class RawServer::Object : public QDBusVirtualObject {
public:
    Object(const QDBusConnection& connection, Answer answer)
        : mConnection(connection), mAnswer(answer) {}

    std::vector<Call> calls() const {
        const QMutexLocker lock(&mMutex);
        return mCalls;
    }

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override {
        {
            // Held for the recording only, not while a reply is sent.
            const QMutexLocker lock(&mMutex);
            mCalls.push_back({message.arguments().value(1).toUInt(), message.isReplyRequired()});
        }
        if (mAnswer == Answer::WrongSignature)
            mConnection.send(message.createReply(QStringLiteral("not parameters")));
        if (mAnswer == Answer::TooManyParameters) {
            wire::Parameters parameters;
            // Runs up to and including the limit, which makes one parameter too many.
            for (std::size_t i = 0; i <= wire::kMaxParameters; ++i)
                parameters.emplace_back(static_cast<AEKeyword>(i),
                                        AEDesc::withInt32(static_cast<std::int32_t>(i)));
            mConnection.send(message.createReply(wire::toArgument(parameters)));
        }
        // Claims the message as handled, so the bus library sends no error of its own and a silent
        // server leaves its caller waiting.
        return true;
    }

private:
    QDBusConnection mConnection;
    const Answer mAnswer;
    mutable QMutex mMutex;
    std::vector<Call> mCalls;
};

RawServer::RawServer(const QString& busName, Answer answer)
    : mBusName(busName), mConnectionName(QStringLiteral("raw-server-") + busName),
      mConnection(QDBusConnection::connectToBus(QDBusConnection::SessionBus, mConnectionName)),
      mObject(std::make_unique<Object>(mConnection, answer)) {
    mObject->moveToThread(&mThread);
    mThread.start();
    // Registered before the name is taken, so whoever finds the name also finds the object.
    mConnection.registerVirtualObject(QLatin1String(wire::kObjectPath), mObject.get());
    mOwnsName = mConnection.registerService(mBusName);
}

RawServer::~RawServer() {
    // Released here and now, so that the next server can own the name at once.
    mConnection.unregisterService(mBusName);
    mConnection.unregisterObject(QLatin1String(wire::kObjectPath));
    QDBusConnection::disconnectFromBus(mConnectionName);
    mThread.quit();
    // The thread must have ended before the object living on it is destroyed.
    mThread.wait();
}

std::vector<RawServer::Call> RawServer::calls() const {
    return mObject->calls();
}

} // namespace perch::test
