#pragma once

#include "ChildProcess.h"
#include "EventProgram.h"
#include "platform/appleevents/AppleEvent.h"
#include "platform/appleevents/AppleEventManager.h"

#include <QProcess>
#include <QString>

namespace perch::test {

inline constexpr char kReceiverIdentifier[] = "org.perch.test.Receiver";
// The identifier of EventPeer.app; its element "2nd-Peer" starts with a digit.
inline constexpr char kPeerIdentifier[] = "org.perch.test.2nd-Peer";
inline constexpr char kPeerBusName[] = "_.org.perch.test._32nd-Peer";
inline constexpr AEEventClass kTestClass = fourCharCode("test");

// The manager of this test process, made for a Receiver.app in the temporary home, so that it
// owns the name of kReceiverIdentifier.
AppleEventManager& receiver();

// The peer program (EventPeer.app) serving events for the length of a test.
class ServingPeer {
public:
    ServingPeer();
    ~ServingPeer();
    ServingPeer(const ServingPeer&) = delete;
    ServingPeer& operator=(const ServingPeer&) = delete;

    // The bus name the peer reported owning; empty when it did not start.
    const QString& busName() const { return mBusName; }
    qint64 pid() const { return mProcess.processId(); }

private:
    QProcess mProcess;
    QString mBusName;
};

} // namespace perch::test
