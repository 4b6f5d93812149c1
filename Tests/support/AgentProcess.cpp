#include "AgentProcess.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>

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
                       const QProcessEnvironment& environment) {
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(agentPath + QStringLiteral("/Contents/MacOS/PerchAgent"), {});
    return process.waitForStarted();
}

bool agentOwnsItsName() {
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(
        QStringLiteral("org.perch.PerchAgent"));
}

::testing::AssertionResult endsWithStatusZero(QProcess& process, int timeoutMs) {
    if (!process.waitForFinished(timeoutMs))
        return ::testing::AssertionFailure() << "still running after " << timeoutMs << " ms";
    if (process.exitStatus() != QProcess::NormalExit)
        return ::testing::AssertionFailure() << "crashed";
    if (process.exitCode() != 0)
        return ::testing::AssertionFailure() << "ended with status " << process.exitCode();
    return ::testing::AssertionSuccess();
}

} // namespace perch::test
