#include "LinkFixture.h"

#include "Workspace.h"

#include <QDBusConnection>
#include <QDBusMessage>

#include <algorithm>

namespace perch::test {

std::optional<int> callMainAppControl(const QString& method, const QVariantList& arguments) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.perch.PerchScan"), QStringLiteral("/org/perch/PerchScan/Control"),
        QStringLiteral("org.perch.PerchScan.Control1"), method);
    call.setArguments(arguments);
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call);
    if (reply.type() != QDBusMessage::ReplyMessage)
        return std::nullopt;
    return reply.arguments().isEmpty() ? 0 : reply.arguments().constFirst().toInt();
}

void LinkTest::SetUp() {
    AgentTest::SetUp();
    setScanner(0, 0);
}

pid_t LinkTest::startMainApp() {
    const int answered = countLines(QStringLiteral("launch type="));
    const pid_t pid = startBundleProgram(tree.mainAppPath());
    if (pid < 0 || waitForNthLine(QStringLiteral("launch type="), answered).isEmpty())
        return -1;
    return pid;
}

void LinkTest::endMainApps() {
    const std::vector<pid_t> started = log.startedPids();
    const auto running = std::count_if(started.begin(), started.end(), processRuns);
    int ended = 0;
    const QMetaObject::Connection counting = QObject::connect(
        &Workspace::shared(), &Workspace::didTerminateApplication, [&ended] { ++ended; });
    log.endAll();
    waitFor([&] { return ended >= running; });
    QObject::disconnect(counting);
}

int LinkTest::countLines(const QString& prefix) const {
    const QStringList lines = log.lines();
    return static_cast<int>(
        std::count_if(lines.begin(), lines.end(),
                      [&prefix](const QString& line) { return line.startsWith(prefix); }));
}

QString LinkTest::waitForNthLine(const QString& prefix, int index, int timeoutMs) const {
    QString found;
    waitFor(
        [&] {
            int seen = 0;
            for (const QString& line : log.lines()) {
                if (line.startsWith(prefix) && seen++ == index) {
                    found = line;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return found;
}

} // namespace perch::test
