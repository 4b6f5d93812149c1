// The agent's start as a desktop sees it: from the process started to its item registered with
// the tray (a StatusNotifierWatcher of our own in this process, as a desktop's tray runs it),
// offscreen, with the simulated scanner plugged in. Each iteration starts the built agent from its
// bundle and ends it (SIGTERM, its quit sequence) outside the timing.
#include "AgentProcess.h"
#include "BundleTree.h"
#include "Scanner.h"
#include "SettledFiles.h"
#include "StatusNotifierWatcher.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <benchmark/benchmark.h>

namespace {

constexpr int kRegistrationTimeoutMs = 15000;

void BM_ProcessStartToTrayRegistration(benchmark::State& state) {
    perch::test::BundleTree tree;
    const QString agentApp = tree.makeStandardLayout();
    perch::test::setScanner(0, 0);
    perch::bench::letFilesSettle();
    perch::tray::StatusNotifierWatcher watcher;
    if (!watcher.isActive()) {
        state.SkipWithError(watcher.errorMessage().toStdString().c_str());
        return;
    }
    for (auto _ : state) {
        QProcess agent;
        agent.setProcessEnvironment(perch::test::agentEnvironment());
        agent.setStandardOutputFile(QProcess::nullDevice());
        agent.setStandardErrorFile(QProcess::nullDevice());
        QEventLoop loop;
        const QMetaObject::Connection registered = QObject::connect(
            &watcher, &perch::tray::StatusNotifierWatcher::StatusNotifierItemRegistered, &loop,
            &QEventLoop::quit);
        QTimer::singleShot(kRegistrationTimeoutMs, &loop, &QEventLoop::quit);
        QElapsedTimer clock;
        clock.start();
        agent.start(agentApp + QStringLiteral("/Contents/MacOS/PerchAgent"), {});
        loop.exec();
        const qint64 nanoseconds = clock.nsecsElapsed();
        QObject::disconnect(registered);
        const bool didRegister = !watcher.registeredItems().isEmpty();
        agent.terminate();
        agent.waitForFinished();
        // The item leaves the watcher's list with its bus name.
        perch::test::waitFor([&] { return watcher.registeredItems().isEmpty(); });
        if (!didRegister) {
            state.SkipWithError("the agent did not register its item");
            return;
        }
        state.SetIterationTime(static_cast<double>(nanoseconds) / 1e9);
    }
}

BENCHMARK(BM_ProcessStartToTrayRegistration)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

} // namespace
