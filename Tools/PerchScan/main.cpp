// PerchScan, the reference main application: it plays the main application's side of the
// agent's contract for tests and the demo, and logs what happens to it (see ScanLog).
//
// It owns the bus name of its bundle identifier, asks the agent why it was started, answers the
// agent's events (MainAppEvents) and offers a control interface (ControlInterface).
// PERCH_SCAN_DATA_DELAY_MS sets the first delay before 'Data' is answered (-1: never);
// PERCH_SCAN_STATUS_QUERY=0 keeps it from asking, to play a main application that has not
// reported in yet (its control interface's QueryStatus asks later).
#include "AgentEvents.h"
#include "ControlInterface.h"
#include "DataReplyDelay.h"
#include "MainAppEvents.h"
#include "PreferencesFile.h"
#include "QuitOnSignals.h"
#include "ScanLog.h"
#include "platform/appleevents/AppleEventManager.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <optional>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const ScanLog log = ScanLog::fromEnvironment();
    const QuitOnSignals quitOnSignals({SIGTERM, SIGINT});

    log.append(QStringLiteral("started pid=%1").arg(QCoreApplication::applicationPid()));
    writeDescribedPreferences(QCoreApplication::arguments(), perch::Bundle::main());

    DataReplyDelay dataReplyDelay(DataReplyDelay::delayFromEnvironment());
    perch::AppleEventManager* manager = perch::AppleEventManager::shared();
    std::optional<MainAppEvents> mainAppEvents;
    std::optional<AgentEvents> agentEvents;
    std::optional<ControlInterface> control;
    if (manager) {
        if (manager->ownedBusName().isEmpty())
            std::fprintf(stderr, "PerchScan: cannot own the bus name of its bundle identifier\n");
        mainAppEvents.emplace(*manager, log, dataReplyDelay);
        agentEvents.emplace(*manager, log);
        control.emplace(*agentEvents, dataReplyDelay);
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!control->exportOn(bus))
            std::fprintf(stderr, "PerchScan: cannot export the control interface\n");
        // Once started, it asks the agent why.
        if (qEnvironmentVariable("PERCH_SCAN_STATUS_QUERY") != u"0")
            QTimer::singleShot(0, &app, [&agentEvents] { agentEvents->queryStatus(); });
    } else {
        log.append(QStringLiteral("status query failed: no session bus"));
    }

    const int status = QCoreApplication::exec();
    log.append(QStringLiteral("quit"));
    return status;
}
