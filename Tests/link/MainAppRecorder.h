#pragma once

#include "AppleEvent.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QThread>

#include <memory>
#include <vector>

namespace perch::test {

// Stands in for the main application on the wire: owns org.perch.PerchScan on a connection and a
// thread of its own, and records every call of the event method exactly as it came (parameters
// read straight from the message, duplicates and all, and whether a reply was asked for). Answers
// each call that asks for a reply with no parameters.
class MainAppRecorder {
public:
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

    MainAppRecorder();
    ~MainAppRecorder();
    MainAppRecorder(const MainAppRecorder&) = delete;
    MainAppRecorder& operator=(const MainAppRecorder&) = delete;

    bool ownsName() const { return mOwnsName; }

    // The calls so far, after every event this process sent before has arrived: a waited event
    // of this process's session connection goes last, and the calls before it are answered.
    std::vector<Call> callsAfterBarrier() const;

private:
    class Object;

    QDBusConnection mConnection;
    QThread mThread;
    std::unique_ptr<Object> mObject;
    bool mOwnsName = false;
};

void PrintTo(const MainAppRecorder::Call& call, std::ostream* os);

} // namespace perch::test
