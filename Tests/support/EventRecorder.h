#pragma once

#include "platform/appleevents/AppleEvent.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QString>
#include <QThread>

#include <memory>
#include <ostream>
#include <vector>

namespace perch::test {

// A bare D-Bus object at the event object's path that owns busName on a connection and a thread of
// its own: it stands for an application on the wire, even one that misbehaves, and lets a test
// watch what a sender put there while the test's own thread is blocked in a send. Records every
// call of the event method exactly as it came (parameters read straight from the message,
// duplicates and all, and whether a reply was asked for) and answers the calls that ask for a
// reply as told.
class EventRecorder {
public:
    enum class Answer { Nothing, NoParameters, WrongSignature, TooManyParameters };
    struct Parameter {
        AEKeyword keyword = 0;
        DescType type = 0;
        QByteArray data;
        bool operator==(const Parameter&) const = default;
    };
    struct Call {
        AEEventClass eventClass = 0;
        AEEventID eventID = 0;
        std::vector<Parameter> parameters;
        bool replyRequired = false;
        bool operator==(const Call&) const = default;
    };

    EventRecorder(const QString& busName, Answer answer);
    ~EventRecorder();
    EventRecorder(const EventRecorder&) = delete;
    EventRecorder& operator=(const EventRecorder&) = delete;

    // Whether the name became this recorder's; a process that a test has just ended may hold it
    // for a moment, and the recorder waits that long.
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

void PrintTo(const EventRecorder::Call& call, std::ostream* os);

} // namespace perch::test
