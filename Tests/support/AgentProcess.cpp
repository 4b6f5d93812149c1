/*
 * Starts a built agent as a child process and watches it from outside. The start functions prepare
 * the environment and launch the program; from then on the agent is observed over the session bus,
 * by its name and its status map. Waiting for ticks polls that map, and the last helper turns the
 * way the process ended into a test result.
 */
#include "AgentProcess.h"

#include "RunIdentifiers.h"
#include "TestSupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>

namespace perch::test {

QProcessEnvironment agentEnvironment() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("PERCH_DATA_SOURCES_DIR"),
                       QStringLiteral(PERCH_DATA_SOURCES));
    return environment;
}

bool startAgentProcess(QProcess& process, const QString& agentPath) {
    return startAgentProcess(process, agentPath, agentEnvironment());
}

bool startAgentProcess(QProcess& process, const QString& agentPath,
                       const QProcessEnvironment& environment,
                       QProcess::ProcessChannelMode output) {
    // The environment and channel mode are set before start() because QProcess applies them when
    // it launches the program.
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(output);
    process.start(agentPath + QStringLiteral("/Contents/MacOS/PerchAgent"), {});
    // True means only that the program was launched; it may not own its bus name yet.
    return process.waitForStarted();
}

bool agentOwnsItsName() {
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(agentIdentifier());
}

QVariantMap agentStatus() {
    QDBusInterface diagnostics(agentIdentifier(), QStringLiteral("/org/perch/Agent"),
                               QStringLiteral("org.perch.Agent1.Diagnostics"));
    const QDBusReply<QVariantMap> reply = diagnostics.call(QStringLiteral("GetStatus"));
    return reply.isValid() ? reply.value() : QVariantMap{};
}

bool waitForAgentTicks(qulonglong count, int timeoutMs) {
    return waitFor(
        [count] { return agentStatus().value(QStringLiteral("Ticks")).toULongLong() >= count; },
        timeoutMs);
}

::testing::AssertionResult endsWithStatusZero(QProcess& process, int timeoutMs) {
    if (!process.waitForFinished(timeoutMs))
        return ::testing::AssertionFailure() << "still running after " << timeoutMs << " ms";
    // This check comes before the exit code, which means nothing after a crash.
    if (process.exitStatus() != QProcess::NormalExit)
        return ::testing::AssertionFailure() << "crashed";
    if (process.exitCode() != 0)
        return ::testing::AssertionFailure() << "ended with status " << process.exitCode();
    return ::testing::AssertionSuccess();
}

} // namespace perch::test
