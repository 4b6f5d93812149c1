#pragma once

#include "platform/appleevents/AppleEvent.h"
#include "platform/appleevents/EventTransport.h"
#include "platform/core/Bundle.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QHash>
#include <QString>

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <utility>

namespace perch {

// The longest a sender waits for a reply, whatever time-out it asks for.
inline constexpr std::chrono::milliseconds kLongestReplyWait{3000};

// Takes events from other processes to their handlers and sends events to other processes, over
// the session bus (the wire is described in EventWire.h).
class AppleEventManager : public QDBusVirtualObject, public EventTransport {
    Q_OBJECT

public:
    // The process's manager, made on first use: it exports the event object on the session bus
    // and, when owner (the bundle the process speaks for; the running program's by default) has
    // an identifier, owns that identifier's bus name. owner counts only at the call that makes
    // the manager. nullptr without an application object or without a session bus.
    static AppleEventManager* shared(const Bundle* owner = Bundle::main());

    // From now on, events of this class and identifier go to handler, which fills the reply.
    // Handlers run on the main thread one at a time: an event that arrives while a handler runs
    // a nested event loop (a modal window) waits until that handler has returned.
    void setEventHandler(AEEventClass eventClass, AEEventID eventID, EventHandler handler) override;

    // The process that sent the event being handled; nullopt outside a handler or when the bus
    // no longer knows the sender.
    std::optional<pid_t> currentSenderPid() const override;

    // The bus name owned for the owner's identifier; empty when none is owned.
    const QString& ownedBusName() const { return mOwnedBusName; }
    // Whether another connection owned that name when this manager claimed it (without queueing
    // for it): another process of the same bundle runs.
    bool busNameOwnedByAnother() const { return mBusNameOwnedByAnother; }

    // Sends event to the application whose bundle identifier is the UTF-8 data of target (type
    // 'bund'). With kAEWaitReply in sendMode, waits for the reply on this thread without running
    // the event loop, for timeoutMs or kLongestReplyWait, whichever is shorter (zero or less:
    // kLongestReplyWait), then puts the reply's parameters in reply (when given). Any other
    // send mode sends the event with no reply expected and returns at once.
    // Answers ae::kNoErr, or: kParamErr (bad target, event over the wire limits),
    // kProcNotFound (nobody owns the name), kConnectionInvalid (the bus is gone),
    // kErrAEEventNotHandled, kErrAETimeout, kErrAECorruptData (unreadable reply) or
    // kErrAEEventFailed (any other error).
    std::int32_t sendMessage(const AppleEvent& event, const AEDesc& target, std::int32_t sendMode,
                             long timeoutMs, AppleEvent* reply) override;

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    struct Incoming {
        QDBusMessage message;
        AppleEvent event;
    };

    AppleEventManager(const QDBusConnection& connection, const Bundle* owner);
    void ownBundleName(const Bundle* owner);
    void dispatchQueued();
    void dispatch(const Incoming& incoming);
    void refuse(const QDBusMessage& message, const QString& errorName, const QString& text);

    QDBusConnection mConnection;
    QString mOwnedBusName;
    bool mBusNameOwnedByAnother = false;
    std::map<std::pair<AEEventClass, AEEventID>, EventHandler> mHandlers;
    std::deque<Incoming> mQueue;
    bool mDispatching = false;
    QString mCurrentSender;
    // The processes of senders seen, by unique name; forgotten all at once past a bound.
    static constexpr qsizetype kMaxKnownSenders = 256;
    mutable QHash<QString, pid_t> mSenderPids;
};

} // namespace perch
