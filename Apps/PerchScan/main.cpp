// PerchScan, the scanning application beside the agent. It owns the bus name of its bundle
// identifier, asks the agent why it was started and answers the agent's events; its log
// (PerchScan/link/ScanLog.h) says what happened to it.
#include "PerchScan/link/AgentEvents.h"
#include "PerchScan/link/AgentRequests.h"
#include "PerchScan/link/MainAppEvents.h"
#include "PerchScan/link/QuitOnSignals.h"
#include "PerchScan/link/ScanLog.h"
#include "platform/appleevents/AppleEventManager.h"

#include <QCoreApplication>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <optional>

namespace {

class Requests : public AgentRequests {
public:
    void scannerChanged(std::int32_t, std::uint32_t) override {}
    void writeSettingsOut() override {}
    void showVersion() override {}
    void showWindow() override {}
    void runJob(std::int32_t) override {}
    void quit() override { QCoreApplication::quit(); }
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const ScanLog log = ScanLog::fromEnvironment();
    const QuitOnSignals quitOnSignals({SIGTERM, SIGINT});

    log.append(QStringLiteral("started pid=%1").arg(QCoreApplication::applicationPid()));
    Requests requests;
    perch::AppleEventManager* manager = perch::AppleEventManager::shared();
    std::optional<MainAppEvents> mainAppEvents;
    std::optional<AgentEvents> agentEvents;
    if (manager) {
        if (manager->ownedBusName().isEmpty())
            std::fprintf(stderr, "PerchScan: cannot own the bus name of its bundle identifier\n");
        mainAppEvents.emplace(*manager, log, requests);
        agentEvents.emplace(*manager, log);
        QTimer::singleShot(0, &app, [&agentEvents] { agentEvents->queryStatus(); });
    } else {
        log.append(QStringLiteral("status query failed: no session bus"));
    }

    const int status = QCoreApplication::exec();
    log.append(QStringLiteral("quit"));
    return status;
}
