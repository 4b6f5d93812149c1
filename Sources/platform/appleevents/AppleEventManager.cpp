/*
 * Carries events over the session bus in both directions. Incoming calls reach handleMessage(),
 * which checks them and queues them; dispatchQueued() hands them one by one to dispatch(), which
 * runs the handler registered for the class and identifier and sends back its reply. Outgoing
 * events leave through sendMessage(), which turns a bundle identifier into a bus name and D-Bus
 * errors into status codes. The queue, the mDispatching flag and mCurrentSender together keep one
 * handler running at a time, even when it runs a nested event loop.
 */
#include "platform/appleevents/AppleEventManager.h"

#include "platform/appleevents/BusName.h"
#include "platform/appleevents/EventWire.h"
#include "platform/core/Bundle.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusReply>
#include <QLoggingCategory>
#include <QPointer>

#include <string_view>

Q_LOGGING_CATEGORY(lcEvents, "perch.events", QtWarningMsg)

namespace perch {
namespace {

// Events that may wait while a handler runs a nested event loop; more are refused.
constexpr std::size_t kMaxQueuedEvents = 1024;

// The manager is a child of the application object and is deleted with it; the QPointer then turns
// null, so shared() does not hand out a dangling pointer.
QPointer<AppleEventManager> gShared;

struct ErrorStatus {
    QDBusError::ErrorType error;
    std::int32_t status;
};

// Errors are matched by D-Bus name, and several names can mean the same to a sender: the three
// kinds of time-out all become kErrAETimeout.
constexpr ErrorStatus kErrorStatuses[] = {
    {QDBusError::ServiceUnknown, ae::kProcNotFound},
    {QDBusError::UnknownObject, ae::kErrAEEventNotHandled},
    {QDBusError::UnknownInterface, ae::kErrAEEventNotHandled},
    {QDBusError::UnknownMethod, ae::kErrAEEventNotHandled},
    {QDBusError::NoReply, ae::kErrAETimeout},
    {QDBusError::Timeout, ae::kErrAETimeout},
    {QDBusError::TimedOut, ae::kErrAETimeout},
    {QDBusError::Disconnected, ae::kConnectionInvalid},
};

// The link's own error name is compared first because QDBusError has no type for it. A name found
// nowhere gives kErrAEEventFailed.
std::int32_t statusForError(const QString& errorName) {
    if (errorName == QLatin1String(wire::kEventNotHandledError))
        return ae::kErrAEEventNotHandled;
    for (const ErrorStatus& entry : kErrorStatuses)
        if (errorName == QDBusError::errorString(entry.error))
            return entry.status;
    return ae::kErrAEEventFailed;
}

// With the limit at 3000 ms, 500 stays 500, while 0, -1 and 10000 all become 3000. The comparison
// is made in long, before the cast, so a huge time-out cannot overflow int.
int replyWaitMs(long timeoutMs) {
    const long longest = kLongestReplyWait.count();
    return static_cast<int>(timeoutMs > 0 && timeoutMs < longest ? timeoutMs : longest);
}

QString eventName(const AppleEvent& event) {
    return QStringLiteral("'%1'/'%2'")
        .arg(QString::fromStdString(fourCharCodeText(event.eventClass())),
             QString::fromStdString(fourCharCodeText(event.eventID())));
}

} // namespace

AppleEventManager* AppleEventManager::shared(const Bundle* owner) {
    // Without an application object gShared is null as well, so this one return serves both cases.
    if (gShared || !QCoreApplication::instance())
        return gShared;
    const QDBusConnection bus = QDBusConnection::sessionBus();
    // Nothing is remembered on failure; a later call tries again.
    if (!bus.isConnected())
        return nullptr;
    gShared = new AppleEventManager(bus, owner);
    return gShared;
}

AppleEventManager::AppleEventManager(const QDBusConnection& connection, const Bundle* owner)
    : QDBusVirtualObject(QCoreApplication::instance()), mConnection(connection) {
    // The object first, so that whoever sees the name owned finds the object behind it.
    if (!mConnection.registerVirtualObject(QLatin1String(wire::kObjectPath), this,
                                           QDBusConnection::SingleNode))
        qCWarning(lcEvents).noquote()
            << "no events can be received: the object" << wire::kObjectPath
            << "is already served on this connection";
    ownBundleName(owner);
}

// Claims the bus name for the owner's identifier. Each failure leaves mOwnedBusName empty and the
// manager usable for sending; mBusNameOwnedByAnother is set only when the bus answered that the
// name is taken.
void AppleEventManager::ownBundleName(const Bundle* owner) {
    const auto identifier = owner ? owner->bundleIdentifier() : std::nullopt;
    if (!identifier)
        return; // a program that speaks for no bundle owns no name
    const auto name = busNameForBundleIdentifier(*identifier);
    if (!name) {
        qCWarning(lcEvents).noquote()
            << "no events can be received by bundle identifier: the identifier"
            << QString::fromStdString(*identifier)
            << "makes no bus name (longer than a bus name can be)";
        return;
    }
    // Without queueing, the claim is settled by this one answer: the name does not pass to this
    // process later, when its present owner leaves. Without replacement, no later process can take
    // it over either.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        mConnection.interface()->registerService(*name, QDBusConnectionInterface::DontQueueService,
                                                 QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid()) {
        qCWarning(lcEvents).noquote()
            << "the bus name" << *name << "could not be asked for:" << reply.error().message();
        return;
    }
    if (reply.value() == QDBusConnectionInterface::ServiceRegistered) {
        mOwnedBusName = *name;
        return;
    }
    mBusNameOwnedByAnother = true;
    qCWarning(lcEvents).noquote() << "the bus name" << *name
                                  << "is owned by another connection: events sent to this bundle"
                                  << "identifier reach it, not this process";
}

void AppleEventManager::setEventHandler(AEEventClass eventClass, AEEventID eventID,
                                        EventHandler handler) {
    // Assignment replaces a handler set earlier for the same pair.
    mHandlers[{eventClass, eventID}] = std::move(handler);
}

std::optional<pid_t> AppleEventManager::currentSenderPid() const {
    // dispatch() sets the sender just before the handler and clears it just after, so an empty one
    // means that no handler is running.
    if (mCurrentSender.isEmpty())
        return std::nullopt;
    // A unique name stands for one connection and is never given again on the bus, so its
    // process is asked once.
    if (const auto known = mSenderPids.constFind(mCurrentSender); known != mSenderPids.cend())
        return *known;
    // This asks the bus and waits for its answer. A failure is not stored, so the next call asks
    // again.
    const QDBusReply<uint> pid = mConnection.interface()->servicePid(mCurrentSender);
    if (!pid.isValid())
        return std::nullopt;
    // The 257th sender empties the table before it is added. Forgetting costs only another
    // question to the bus, so no order of use needs to be kept.
    if (mSenderPids.size() >= kMaxKnownSenders)
        mSenderPids.clear();
    mSenderPids.insert(mCurrentSender, static_cast<pid_t>(pid.value()));
    return static_cast<pid_t>(pid.value());
}

// The target and the size of the event are checked before anything is sent. kAEWaitReply is two
// bits (0x3), so the mode is masked and compared with the whole value: kAEQueueReply (0x2) shares
// a bit with it but does not wait, while 0x23, with kAECanInteract added, does.
std::int32_t AppleEventManager::sendMessage(const AppleEvent& event, const AEDesc& target,
                                            std::int32_t sendMode, long timeoutMs,
                                            AppleEvent* reply) {
    if (target.descriptorType != ae::kTypeBundleID || !wire::withinLimits(event.parameters()))
        return ae::kParamErr;
    // The descriptor's bytes have no terminating zero, so the length is passed along with them.
    const auto name = busNameForBundleIdentifier(
        std::string_view(reinterpret_cast<const char*>(target.data.data()), target.data.size()));
    if (!name)
        return ae::kParamErr;

    QDBusMessage call = QDBusMessage::createMethodCall(*name, QLatin1String(wire::kObjectPath),
                                                       QLatin1String(wire::kInterface),
                                                       QLatin1String(wire::kSendMethod));
    call << event.eventClass() << event.eventID() << wire::toArgument(event.parameters());
    // Sent without waiting, the call carries the bus's no-reply flag.
    if ((sendMode & ae::kAEWaitReply) != ae::kAEWaitReply)
        return mConnection.send(call) ? ae::kNoErr : ae::kConnectionInvalid;

    // A time-out also comes back as an error message, made by QtDBus itself, so it takes the same
    // path through statusForError() as an error sent by the receiver.
    const QDBusMessage answer = mConnection.call(call, QDBus::Block, replyWaitMs(timeoutMs));
    if (answer.type() != QDBusMessage::ReplyMessage)
        return statusForError(answer.errorName());
    // A caller that gives no reply object learns only that the event was answered; the parameters
    // are not read.
    if (!reply)
        return ae::kNoErr;
    // The parameters are read into a local event, so the caller's reply stays untouched unless all
    // of them could be read. The signature is compared first because constFirst() needs at least
    // one argument.
    AppleEvent received(ae::kCoreEventClass, ae::kAnswer);
    if (answer.signature() != QLatin1String(wire::kParametersSignature) ||
        wire::readParameters(answer.arguments().constFirst(), received) != wire::ReadResult::Ok)
        return ae::kErrAECorruptData;
    *reply = std::move(received);
    return ae::kNoErr;
}

// QtDBus puts this fragment inside the node's XML. The parameters have the same type in both
// directions, hence the single %3 for both.
QString AppleEventManager::introspect(const QString&) const {
    return QStringLiteral("  <interface name=\"%1\">\n"
                          "    <method name=\"%2\">\n"
                          "      <arg name=\"eventClass\" type=\"u\" direction=\"in\"/>\n"
                          "      <arg name=\"eventID\" type=\"u\" direction=\"in\"/>\n"
                          "      <arg name=\"parameters\" type=\"%3\" direction=\"in\"/>\n"
                          "      <arg name=\"replyParameters\" type=\"%3\" direction=\"out\"/>\n"
                          "    </method>\n"
                          "  </interface>\n")
        .arg(QLatin1String(wire::kInterface), QLatin1String(wire::kSendMethod),
             QLatin1String(wire::kParametersSignature));
}

// Answering true tells QtDBus that the message is dealt with here, even if its reply is sent later
// from the queue; false leaves it to the library. Each check that fails sends an error and queues
// nothing.
bool AppleEventManager::handleMessage(const QDBusMessage& message, const QDBusConnection&) {
    const bool ourInterface = message.interface() == QLatin1String(wire::kInterface);
    // D-Bus lets a call leave out its interface, so a bare Send is accepted too. Any other method
    // without an interface goes back to the library.
    const bool isSend = message.member() == QLatin1String(wire::kSendMethod) &&
                        (ourInterface || message.interface().isEmpty());
    if (!isSend && !ourInterface)
        return false; // introspection and the bus's standard interfaces come from the library
    if (!isSend) {
        refuse(message, QDBusError::errorString(QDBusError::UnknownMethod),
               QStringLiteral("%1 has only the method %2")
                   .arg(QLatin1String(wire::kInterface), QLatin1String(wire::kSendMethod)));
        return true;
    }
    // The reads by index below rely on this check: with the signature matched, the arguments are
    // there and have the expected types.
    if (message.signature() != QLatin1String(wire::kSendSignature)) {
        refuse(message, QDBusError::errorString(QDBusError::InvalidArgs),
               QStringLiteral("Send takes (%1), not (%2)")
                   .arg(QLatin1String(wire::kSendSignature), message.signature()));
        return true;
    }
    const QVariantList arguments = message.arguments();
    Incoming incoming{message, AppleEvent(arguments.at(0).toUInt(), arguments.at(1).toUInt())};
    switch (wire::readParameters(arguments.at(2), incoming.event)) {
    case wire::ReadResult::Ok:
        break;
    case wire::ReadResult::TooLarge:
        refuse(message, QDBusError::errorString(QDBusError::LimitsExceeded),
               QStringLiteral("An event carries at most %1 parameters of %2 bytes in all")
                   .arg(wire::kMaxParameters)
                   .arg(wire::kMaxParameterBytes));
        return true;
    case wire::ReadResult::Malformed:
        refuse(message, QDBusError::errorString(QDBusError::InvalidArgs),
               QStringLiteral("Unreadable parameters"));
        return true;
    }
    // The event being handled has already left the queue, so the limit counts only those that wait
    // behind it.
    if (mQueue.size() >= kMaxQueuedEvents) {
        refuse(message, QDBusError::errorString(QDBusError::LimitsExceeded),
               QStringLiteral("Too many events are waiting"));
        return true;
    }
    mQueue.push_back(std::move(incoming));
    // When no handler is running, the event is handled and answered before this returns; otherwise
    // it stays queued with its message, which the reply needs later.
    dispatchQueued();
    return true;
}

// Suppose the handler of event A opens a modal window and B arrives: handleMessage() queues B and
// calls this again, which returns at the flag. Once A's handler is done, the outer loop finds B
// and runs it. Events are thus handled in order of arrival.
void AppleEventManager::dispatchQueued() {
    // An event that comes in while a handler runs waits for this loop, one level up.
    if (mDispatching)
        return;
    mDispatching = true;
    while (!mQueue.empty()) {
        // The event is moved out before its handler runs, because that handler may let new events
        // into the queue.
        const Incoming incoming = std::move(mQueue.front());
        mQueue.pop_front();
        dispatch(incoming);
    }
    mDispatching = false;
}

void AppleEventManager::dispatch(const Incoming& incoming) {
    const auto found = mHandlers.find({incoming.event.eventClass(), incoming.event.eventID()});
    if (found == mHandlers.end()) {
        refuse(incoming.message, QLatin1String(wire::kEventNotHandledError),
               QStringLiteral("No handler for event %1").arg(eventName(incoming.event)));
        return;
    }
    // A copy: the handler may install another in its place while it runs.
    const EventHandler handler = found->second;
    // Only the parameters travel back; the class and identifier set here serve the handler's view
    // of the reply, and sendMessage() sets the same pair on its side.
    AppleEvent reply(ae::kCoreEventClass, ae::kAnswer);
    mCurrentSender = incoming.message.service();
    handler(incoming.event, reply);
    mCurrentSender.clear();
    // A sender that asked for no reply gets none, and what the handler put in the reply is
    // dropped.
    if (incoming.message.isReplyRequired())
        mConnection.send(incoming.message.createReply(wire::toArgument(reply.parameters())));
}

void AppleEventManager::refuse(const QDBusMessage& message, const QString& errorName,
                               const QString& text) {
    // The same holds for errors: a sender that did not wait is not told that its event was
    // refused.
    if (message.isReplyRequired())
        mConnection.send(message.createErrorReply(errorName, text));
}

} // namespace perch
