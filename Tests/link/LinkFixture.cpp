/*
 * Drives the processes the link tests need beside the agent: bus calls to the main application, a
 * child that queries the agent and stays, and waits on the shared log. startMainApp() ties the log
 * helpers together, since the count from countLines() before a start is the index waitForNthLine()
 * then waits for. A wait that runs out yields an empty string, which startMainApp() turns into -1.
 */
#include "LinkFixture.h"

#include "RunIdentifiers.h"
#include "platform/workspace/Workspace.h"

#include <QDBusConnection>
#include <QDBusMessage>

#include <algorithm>

namespace perch::test {

std::optional<int> callMainAppControl(const QString& method, const QVariantList& arguments) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        mainAppIdentifier(), QStringLiteral("/org/perch/PerchScan/Control"),
        QStringLiteral("org.perch.PerchScan.Control1"), method);
    call.setArguments(arguments);
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call);
    if (reply.type() != QDBusMessage::ReplyMessage)
        return std::nullopt;
    return reply.arguments().isEmpty() ? 0 : reply.arguments().constFirst().toInt();
}

StayingQuery::StayingQuery(bool waitForReply) {
    QStringList arguments{agentIdentifier(), QStringLiteral("query-and-stay")};
    if (!waitForReply)
        arguments << QStringLiteral("no-reply");
    mProcess.start(QStringLiteral(LINK_CLIENT), arguments);
}

StayingQuery::~StayingQuery() { end(); }

QString StayingQuery::waitForAnswer(int timeoutMs) {
    waitFor([this] { return mProcess.canReadLine() || mProcess.state() == QProcess::NotRunning; },
            timeoutMs);
    // A process that printed its line and then exited still has it buffered, so the line is looked
    // for again whatever ended the wait.
    return mProcess.canReadLine() ? QString::fromUtf8(mProcess.readLine()).trimmed() : QString();
}

void StayingQuery::end() {
    if (mProcess.state() != QProcess::NotRunning)
        endChild(mProcess);
}

void LinkTest::SetUp() {
    AgentTest::SetUp();
    setScanner(0, 0);
}

pid_t LinkTest::startMainApp() {
    // Counted before the start: with two such lines already logged, the new one has index 2, and
    // older answers cannot satisfy the wait.
    const int answered = countLines(QStringLiteral("launch type="));
    const pid_t pid = startBundleProgram(tree.mainAppPath());
    if (pid < 0 || waitForNthLine(QStringLiteral("launch type="), answered).isEmpty())
        return -1;
    return pid;
}

void LinkTest::endMainApps() {
    log.endAll();
    // The workspace reports the main application's end once no process counted for it is left.
    waitFor([&] { return Workspace::shared().applicationProcesses(tree.mainAppPath()).isEmpty(); });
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
                // seen goes up only on lines that match the prefix, because && skips its right
                // side otherwise.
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
