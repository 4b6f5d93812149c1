// The incoming event as the agent takes it off the session bus: a Send call to the event manager
// with any event class and identifier and a third argument of any shape built from the input (the
// a(uuay) parameters of the contract, with any count and sizes, or another signature, or other
// arguments altogether). The real event manager, on a private bus daemon, is called on its own
// connection: QtDBus then delivers the call in this thread, but marshalled to the wire format and
// demarshalled again with libdbus, so the arguments are read as they come off the wire. Handlers
// of the agent's three events read each typed parameter as the agent's do. Every call must be
// answered (a reply or an error), never a crash, a hang or an unbounded allocation.
#include "platform/appleevents/AppleEventManager.h"
#include "platform/appleevents/EventWire.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QStringList>

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

namespace ae = perch::ae;
namespace wire = perch::wire;

// The fuzz input, read front to back; past its end every read answers 0.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : mData(data), mSize(size) {}
    std::uint8_t byte() { return mAt < mSize ? mData[mAt++] : 0; }
    std::uint32_t word() {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value = value << 8 | byte();
        return value;
    }
    QByteArray bytes(std::size_t count) {
        QByteArray out;
        while (count-- > 0 && mAt < mSize)
            out.append(static_cast<char>(mData[mAt++]));
        return out;
    }
    bool atEnd() const { return mAt >= mSize; }

private:
    const std::uint8_t* mData;
    std::size_t mSize;
    std::size_t mAt = 0;
};

// A private bus daemon that ends with this process.
QString startBus() {
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        std::abort();
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        dup2(pipeFds[1], STDOUT_FILENO);
        execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--print-address=1",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeFds[1]);
    char address[512] = {};
    std::size_t length = 0;
    while (length < sizeof address - 1) {
        const ssize_t got = read(pipeFds[0], address + length, 1);
        if (got <= 0 || address[length] == '\n')
            break;
        ++length;
    }
    address[length] = '\0';
    if (length == 0) {
        std::fprintf(stderr, "no dbus-daemon\n");
        std::abort();
    }
    return QString::fromLatin1(address);
}

// The agent's three events, with their parameters read as the agent's handlers read them.
void installHandlers(perch::AppleEventManager& manager) {
    manager.setEventHandler(ae::kClassControl, ae::kCheckStatus,
                            [](const perch::AppleEvent&, perch::AppleEvent& reply) {
                                reply.setParamDescriptor(ae::kReturn, perch::AEDesc::withInt32(2));
                            });
    manager.setEventHandler(ae::kClassPerch, ae::kConnect,
                            [](const perch::AppleEvent& event, perch::AppleEvent&) {
                                (void)event.int32Param(ae::kButtonStatus);
                                (void)event.int32Param(ae::kAppStatus);
                            });
    manager.setEventHandler(ae::kClassControl, ae::kWatchSwitch,
                            [](const perch::AppleEvent& event, perch::AppleEvent&) {
                                (void)event.int32Param(ae::kParam);
                            });
}

struct Link {
    perch::AppleEventManager* manager = nullptr;
    QString agent;
};

Link& link() {
    static Link* made = [] {
        static int argc = 1;
        static char name[] = "fuzz_link_event";
        static char* argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
        const QString address = startBus();
        qputenv("DBUS_SESSION_BUS_ADDRESS", address.toLatin1());
        auto* link = new Link;
        link->manager = perch::AppleEventManager::shared();
        if (!link->manager)
            std::abort();
        installHandlers(*link->manager);
        link->agent = QDBusConnection::sessionBus().baseService();
        if (link->agent.isEmpty())
            std::abort();
        return link;
    }();
    return *made;
}

// Event classes and identifiers: the agent's own, often, else any.
std::uint32_t code(Input& input, std::initializer_list<std::uint32_t> known) {
    const std::uint8_t pick = input.byte();
    if (pick < known.size() * 64)
        return *(known.begin() + pick / 64);
    return input.word();
}

wire::Parameters parameters(Input& input) {
    wire::Parameters list;
    // Past the limits now and then: up to 255 parameters, and data of any length up to 255 bytes
    // or of a length within 16 bytes of the most an event may carry.
    const std::size_t count = input.byte();
    for (std::size_t i = 0; i < count && !input.atEnd(); ++i) {
        const std::uint32_t keyword = code(input, {ae::kButtonStatus, ae::kAppStatus, ae::kParam});
        const std::uint32_t type = code(input, {ae::kTypeSInt32, ae::kTypeSInt16});
        const std::uint8_t length = input.byte();
        QByteArray data =
            length == 0xFF
                ? QByteArray(
                      static_cast<qsizetype>(wire::kMaxParameterBytes - 8 + input.byte() % 16), 'x')
                : input.bytes(length);
        list.emplace_back(keyword, perch::AEDesc{type, perch::Bytes(data.begin(), data.end())});
    }
    return list;
}

// The third argument in one of several shapes; the contract's a(uuay) most often.
QVariant thirdArgument(Input& input) {
    switch (input.byte() % 8) {
    case 0:
        return QVariant::fromValue(QDBusVariant(wire::toArgument(parameters(input))));
    case 1:
        return QVariant(input.bytes(input.byte()));
    case 2:
        return QVariant(QStringList{QString::fromLatin1(input.bytes(input.byte()))});
    case 3:
        return QVariant(input.word());
    default:
        return wire::toArgument(parameters(input));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Link& l = link();
    Input input(data, size);
    QDBusMessage call = QDBusMessage::createMethodCall(
        l.agent, QLatin1String(wire::kObjectPath),
        input.byte() % 16 == 0 ? QString() : QLatin1String(wire::kInterface),
        QLatin1String(wire::kSendMethod));
    const std::uint8_t shape = input.byte() % 16;
    const std::uint32_t eventClass =
        code(input, {ae::kClassControl, ae::kClassPerch, ae::kCoreEventClass});
    const std::uint32_t eventID = code(input, {ae::kCheckStatus, ae::kConnect, ae::kWatchSwitch});
    if (shape == 0)
        call << QString::number(eventClass) << eventID << thirdArgument(input);
    else if (shape == 1)
        call << eventClass << eventID;
    else if (shape == 2)
        call << eventClass << eventID << thirdArgument(input) << input.word();
    else
        call << eventClass << eventID << thirdArgument(input);
    const QDBusMessage answer = QDBusConnection::sessionBus().call(call, QDBus::Block, 10000);
    // An answer always comes: the reply's parameters, or an error from the agent.
    if (answer.type() != QDBusMessage::ReplyMessage && answer.type() != QDBusMessage::ErrorMessage)
        __builtin_trap();
    if (answer.type() == QDBusMessage::ErrorMessage &&
        (answer.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
         answer.errorName() == QLatin1String("org.freedesktop.DBus.Error.Disconnected")))
        __builtin_trap();
    return 0;
}
