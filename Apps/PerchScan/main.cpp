// PerchScan, the scanning application beside the agent. It owns the bus name of its bundle
// identifier, asks the agent why it was started, and runs the job it was started for, or shows
// its jobs (PerchScan/app/PerchScanApp.h); its log (PerchScan/link/ScanLog.h) says what happened.
#include "PerchScan/app/JobRun.h"
#include "PerchScan/app/PerchScanApp.h"
#include "PerchScan/link/AgentEvents.h"
#include "PerchScan/link/MainAppEvents.h"
#include "PerchScan/link/QuitOnSignals.h"
#include "PerchScan/link/ScanLog.h"
#include "platform/appleevents/AppleEventManager.h"
#include "platform/core/Bundle.h"

#include <QApplication>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <optional>

#include <unistd.h>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("PerchScan"));
    QApplication::setApplicationVersion(QStringLiteral(PERCH_VERSION));
    const ScanLog log = ScanLog::fromEnvironment();
    const QuitOnSignals quitOnSignals({SIGTERM, SIGINT});

    log.append(QStringLiteral("started pid=%1").arg(QCoreApplication::applicationPid()));
    int status = 0;
    {
        perch::AppleEventManager* manager = perch::AppleEventManager::shared();
        std::optional<AgentEvents> agentEvents;
        if (manager) {
            if (manager->ownedBusName().isEmpty())
                std::fprintf(stderr,
                             "PerchScan: cannot own the bus name of its bundle identifier\n");
            agentEvents.emplace(*manager, log,
                                AgentEvents::agentIdentifierWithin(perch::Bundle::main()));
        } else {
            log.append(QStringLiteral("status query failed: no session bus"));
        }
        perchscan::app::PerchScanApp scanApp(log, agentEvents ? &*agentEvents : nullptr,
                                             perch::Bundle::main());
        std::optional<MainAppEvents> mainAppEvents;
        if (manager)
            mainAppEvents.emplace(*manager, log, scanApp);
        // Once started, it asks the agent why, and acts on the answer.
        QTimer::singleShot(0, &app, [&] {
            scanApp.start(agentEvents ? agentEvents->queryStatus() : std::nullopt);
        });

        status = QApplication::exec();
        log.append(QStringLiteral("quit"));
    } // a job still running (quit by a signal) is cancelled here, its pages kept
    if (perchscan::app::JobRun::workerLeftBehind()) {
        // A scan held in its backend: leave without running destructors it may still use.
        log.append(QStringLiteral("the scanner did not let go; its scan is left unfinished"), true);
        std::fflush(nullptr);
        ::_exit(status);
    }
    return status;
}
