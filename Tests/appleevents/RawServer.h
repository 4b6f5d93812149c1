#pragma once

#include "AppleEvent.h"

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QMutex>
#include <QString>
#include <QThread>

#include <memory>
#include <vector>

namespace perch::test {

// A bare D-Bus object at the event object's path, on a connection and a thread of its own, that
// owns a bus name, records the calls it gets and answers them as told. It stands for an
// application that misbehaves, and lets a test watch what the sender put on the wire while the
// test's own thread is blocked in a send.
class RawServer {
public:
    enum class Answer { Nothing, WrongSignature, TooManyParameters };
    struct Call {
        AEEventID eventID = 0;
        bool replyRequired = false;
    };

    RawServer(const QString& busName, Answer answer);
    ~RawServer();
    RawServer(const RawServer&) = delete;
    RawServer& operator=(const RawServer&) = delete;

    bool ownsName() const { return mOwnsName; }
    std::vector<Call> calls() const;

private:
    class Object;

    QString mBusName;
    QString mConnectionName;
    QDBusConnection mConnection;
    QThread mThread;
    std::unique_ptr<Object> mObject;
    bool mOwnsName = false;
};

} // namespace perch::test
