/*
 * Asks a running agent for its status with one blocking D-Bus call and prints the map it answers.
 * The arguments give a bundle identifier, which is turned into the bus name to call. Bad input
 * ends with 2 before the bus is touched; a missing bus or answer ends with 1.
 */
#include "AgentCommand.h"

#include "platform/appleevents/BusName.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QTextStream>

#include <optional>

namespace {

constexpr char kDefaultAgent[] = "org.perch.PerchAgent";
// Bounds the blocking call, so an agent that hangs leads to exit status 1 after three seconds.
constexpr int kReplyWaitMs = 3000;

// The agent's own diagnostics object and interface (Sources/agent/AgentDiagnostics.h).
constexpr char kObjectPath[] = "/org/perch/Agent";
constexpr char kInterface[] = "org.perch.Agent1.Diagnostics";

std::optional<QString> parseStatus(QStringList arguments) {
    // value(0) gives an empty string for an empty list, so a call without arguments is refused
    // here too.
    if (arguments.value(0) != u"status")
        return std::nullopt;
    arguments.removeFirst();
    if (arguments.isEmpty())
        return QString::fromLatin1(kDefaultAgent);
    // Exactly two more arguments are taken: "status --id" alone, or with something after the
    // identifier, is refused.
    if (arguments.size() == 2 && arguments[0] == u"--id" && !arguments[1].isEmpty())
        return arguments[1];
    return std::nullopt;
}

QString valueText(const QVariant& value) {
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return value.toString();
}

} // namespace

int runAgentCommand(const QStringList& arguments) {
    QTextStream out(stdout);
    QTextStream err(stderr);
    const auto identifier = parseStatus(arguments);
    if (!identifier) {
        err << kAgentUsage;
        return 2;
    }
    const auto busName = perch::busNameForBundleIdentifier(identifier->toStdString());
    if (!busName) {
        err << "perchctl agent: the bundle identifier has no bus name\n";
        return 2;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        err << "perchctl agent: no session bus\n";
        return 1;
    }
    const QDBusMessage call =
        QDBusMessage::createMethodCall(*busName, QLatin1String(kObjectPath),
                                       QLatin1String(kInterface), QStringLiteral("GetStatus"));
    const QDBusReply<QVariantMap> reply = bus.call(call, QDBus::Block, kReplyWaitMs);
    // A reply is also invalid when it arrives but does not hold a string-to-variant map.
    if (!reply.isValid()) {
        err << "perchctl agent: no status from " << *busName << ": " << reply.error().message()
            << "\n";
        return 1;
    }
    const QVariantMap status = reply.value();
    // QVariantMap iterates in key order, so the lines come out sorted by key.
    for (auto it = status.begin(); it != status.end(); ++it)
        out << it.key() << "=" << valueText(it.value()) << "\n";
    return 0;
}
