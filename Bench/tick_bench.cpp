// The cost of a polling tick with an unchanged reading, beside its floor: the bare call into the
// data source from a timer's wake-up. Both run the same way: a zero-interval timer whose slot
// does the work, dispatched by the event loop once per iteration.
#include "BundleTree.h"
#include "Scanner.h"
#include "agent/ButtonWatcher.h"
#include "agent/DataSourceBridge.h"
#include "agent/MainAppLocator.h"
#include "agent/PerchAppCntlr.h"

#include <QCoreApplication>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <functional>

namespace {

// Runs slot from a timer wake-up once per iteration.
void runFromTimer(benchmark::State& state, const std::function<void()>& slot) {
    QTimer timer;
    timer.setInterval(0);
    bool fired = false;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        slot();
        fired = true;
    });
    timer.start();
    for (auto _ : state) {
        fired = false;
        while (!fired)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

struct Agent {
    perch::test::BundleTree tree;
    const QString agentPath = tree.makeStandardLayout();
    PerchAppCntlr controller{perch::test::BundleTree::bundleAt(agentPath)};
    Agent() {
        perch::test::useDataSources();
        perch::test::setScanner(0, 0);
        controller.init();
        controller.watcher().terminateTimer(); // the benchmark drives the ticks itself
    }
};

void BM_BareDataSourceCallFromTimer(benchmark::State& state) {
    Agent agent;
    const perch::agent::MainAppLocator locator(perch::test::BundleTree::bundleAt(agent.agentPath));
    perch::agent::DataSourceBridge bridge(locator);
    const auto function = bridge.dsBtnFunctionCheck();
    if (!function) {
        state.SkipWithError("the simulated data source did not load");
        return;
    }
    runFromTimer(state, [function] {
        std::uint32_t button = 0, location = 0;
        benchmark::DoNotOptimize(function(&button, &location));
    });
}

void BM_TickWithUnchangedReading(benchmark::State& state) {
    Agent agent;
    runFromTimer(state, [&agent] { agent.controller.watcher().checkConnectStatus(nullptr); });
    if (agent.controller.watcher().connectErr() != 0)
        state.SkipWithError("the reading was not the usable scanner");
}

BENCHMARK(BM_BareDataSourceCallFromTimer);
BENCHMARK(BM_TickWithUnchangedReading);

} // namespace
