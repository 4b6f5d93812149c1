// The agent at rest beside a bare Qt tray program that runs the same 0.5 s timer: the processor
// time each uses over a minute, how often their threads wake up in it, and their resident memory
// at its end. Both run offscreen with the simulated scanner plugged in and untouched.
#include "AgentProcess.h"
#include "BundleTree.h"
#include "ProcessorTime.h"
#include "ResidentMemory.h"
#include "RestPeriod.h"
#include "Scanner.h"

#include <QProcess>
#include <QThread>

#include <benchmark/benchmark.h>

namespace {

constexpr int kWarmUpSeconds = 5;
constexpr int kFullRestSeconds = 60;

struct Usage {
    double cpuSeconds = 0;
    double rssKiB = 0;
    double wakeUps = 0;
};

Usage usageOf(qint64 pid) {
    const auto process = static_cast<pid_t>(pid);
    return {perch::test::processorSeconds(process),
            static_cast<double>(perch::test::residentKiB(process)),
            static_cast<double>(perch::test::scheduledTimes(process))};
}

void BM_AgentAtRestBesideBareTray(benchmark::State& state) {
    perch::test::BundleTree tree;
    const QString agentApp = tree.makeStandardLayout();
    perch::test::setScanner(0, 0);

    const QProcessEnvironment env = perch::test::agentEnvironment();
    QProcess agent, bare;
    agent.setProcessEnvironment(env);
    bare.setProcessEnvironment(env);
    agent.start(agentApp + QStringLiteral("/Contents/MacOS/PerchAgent"), {});
    bare.start(QStringLiteral(PERCH_BARE_TRAY),
               {QStringLiteral(PERCH_SIMULATOR_DS "/Contents/MacOS/PerchSimulator")});
    if (!agent.waitForStarted() || !bare.waitForStarted()) {
        state.SkipWithError("could not start both programs");
        return;
    }
    QThread::sleep(kWarmUpSeconds);
    const Usage agentBefore = usageOf(agent.processId());
    const Usage bareBefore = usageOf(bare.processId());
    const int restSeconds = perch::bench::restSeconds(kFullRestSeconds);
    for (auto _ : state)
        QThread::sleep(static_cast<unsigned long>(restSeconds));
    const Usage agentAfter = usageOf(agent.processId());
    const Usage bareAfter = usageOf(bare.processId());

    const double seconds = restSeconds * static_cast<double>(state.iterations());
    state.counters["agent_cpu_percent"] =
        100.0 * (agentAfter.cpuSeconds - agentBefore.cpuSeconds) / seconds;
    state.counters["bare_cpu_percent"] =
        100.0 * (bareAfter.cpuSeconds - bareBefore.cpuSeconds) / seconds;
    // The 0.5 s poll needs 2 a second.
    state.counters["agent_wakeups_per_s"] = (agentAfter.wakeUps - agentBefore.wakeUps) / seconds;
    state.counters["bare_wakeups_per_s"] = (bareAfter.wakeUps - bareBefore.wakeUps) / seconds;
    state.counters["agent_rss_KiB"] = agentAfter.rssKiB;
    state.counters["bare_rss_KiB"] = bareAfter.rssKiB;
    state.counters["rss_ratio"] = bareAfter.rssKiB > 0 ? agentAfter.rssKiB / bareAfter.rssKiB : 0;
    agent.terminate();
    bare.terminate();
    agent.waitForFinished();
    bare.waitForFinished();
}

BENCHMARK(BM_AgentAtRestBesideBareTray)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
