// PerchScan, the reference main application: it plays the main application's side of the
// agent's contract for tests and the demo, and logs what happens to it (see ScanLog).
#include "QuitOnSignals.h"
#include "ScanLog.h"

#include <QCoreApplication>

#include <csignal>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const ScanLog log = ScanLog::fromEnvironment();
    const QuitOnSignals quitOnSignals({SIGTERM, SIGINT});

    log.append(QStringLiteral("started pid=%1").arg(QCoreApplication::applicationPid()));
    const int status = QCoreApplication::exec();
    log.append(QStringLiteral("quit"));
    return status;
}
