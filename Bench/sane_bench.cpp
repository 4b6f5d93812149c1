// The SANE data source beside the simulated one and beside scanbd, in one run:
// - the cost of one call of each data source's function, each loaded with dlopen from its built
//   bundle, with a usable device and no press;
// - the processor time over a minute of the agent watching the test backend's device through
//   PerchSANE.ds on its shipped timings, and of scanbd (Debian's scanner button daemon) polling the
//   same device as often, both started at once; and the share in the agent's time of the data
//   source's thread (the rest is the agent's own, as with any data source).
#include "AgentProcess.h"
#include "BundleTree.h"
#include "CallDataSource.h"
#include "ProcessorTime.h"
#include "RestPeriod.h"
#include "SaneTestBackend.h"
#include "SaneTimings.h"
#include "SaneWatcher.h"
#include "Scanner.h"
#include "TestSupport.h"
#include "ToolsSupport.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace {

constexpr int kWarmUpSeconds = 5;
constexpr int kFullRestSeconds = 60;
constexpr const char* kScanbd = "/usr/sbin/scanbd";
const QByteArray kDevice = "device a\noption scan bool\noption email bool\n";

// One backend set-up for the program, made before the SANE data source first runs.
perch::test::SaneTestBackend& backend() {
    static perch::test::SaneTestBackend instance;
    return instance;
}

void callRepeatedly(benchmark::State& state, GetZBButtonStatusFunc function) {
    std::uint32_t button = 0, location = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(callDataSourceFromC(function, &button, &location));
}

void BM_SimulatorFunction(benchmark::State& state) {
    perch::test::setScanner(0, 0);
    const GetZBButtonStatusFunc function = perch::test::simulatorFunction();
    std::uint32_t button = 0, location = 0;
    if (!function || callDataSourceFromC(function, &button, &location) != 0) {
        state.SkipWithError("the simulated data source does not read usable");
        return;
    }
    callRepeatedly(state, function);
}

void BM_SaneFunction(benchmark::State& state) {
    backend().setDevices(kDevice);
    const GetZBButtonStatusFunc function = perch::test::saneFunction();
    std::uint32_t button = 0, location = 0;
    const auto usable = [&]() -> bool {
        return function && callDataSourceFromC(function, &button, &location) == 0;
    };
    if (!perch::test::waitFor(usable, 10000)) {
        state.SkipWithError("the SANE data source does not read usable");
        return;
    }
    callRepeatedly(state, function);
}

// A configuration that makes scanbd poll the test backend's buttons as often as the data source
// looks at them, as this user, with its pid file in folder.
QByteArray scanbdConfiguration(const QString& folder) {
    const passwd* user = getpwuid(getuid());
    const group* userGroup = getgrgid(getgid());
    return QByteArray("global {\n"
                      "    debug = false\n"
                      "    user = ") +
           (user ? user->pw_name : "root") +
           "\n    group = " + (userGroup ? userGroup->gr_name : "root") +
           "\n"
           "    saned = \"/usr/sbin/saned\"\n"
           "    saned_opt = {}\n"
           "    saned_env = {}\n"
           "    scriptdir = " +
           folder.toUtf8() +
           "\n"
           "    timeout = " +
           QByteArray::number(static_cast<qlonglong>(perch::sane::Timings{}.poll.count())) +
           "\n"
           "    pidfile = \"" +
           folder.toUtf8() +
           "/scanbd.pid\"\n"
           "    environment {\n"
           "        device = \"SCANBD_DEVICE\"\n"
           "        action = \"SCANBD_ACTION\"\n"
           "    }\n"
           "    action scan {\n"
           "        filter = \"^scan$\"\n"
           "        numerical-trigger {\n"
           "            from-value = 0\n"
           "            to-value = 1\n"
           "        }\n"
           "        desc = \"Scan\"\n"
           "        script = \"/bin/true\"\n"
           "    }\n"
           "    action email {\n"
           "        filter = \"^email$\"\n"
           "        numerical-trigger {\n"
           "            from-value = 0\n"
           "            to-value = 1\n"
           "        }\n"
           "        desc = \"Email\"\n"
           "        script = \"/bin/true\"\n"
           "    }\n"
           "}\n";
}

void BM_IdleAgentWithSaneBesideScanbd(benchmark::State& state) {
    if (!QFile::exists(QString::fromLatin1(kScanbd))) {
        state.SkipWithError("scanbd is not installed (Debian package scanbd)");
        return;
    }
    backend().setDevices(kDevice);
    perch::test::BundleTree tree;
    tree.makeMainApp(QStringLiteral("Applications/PerchScan.app"));
    const QString agentApp = tree.makeAgent(
        QStringLiteral("Applications/PerchScan.app/Contents/Library/LoginItems/PerchAgent.app"),
        {{"QMDataSourceName", perch::Value("PerchSANE.ds")}});
    QTemporaryDir scanbdFolder;
    const QString configuration = scanbdFolder.filePath(QStringLiteral("scanbd.conf"));
    QFile file(configuration);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(scanbdConfiguration(scanbdFolder.path())) < 0) {
        state.SkipWithError("cannot write scanbd's configuration");
        return;
    }
    file.close();

    backend().clearLog();
    const QProcessEnvironment env = perch::test::agentEnvironment();
    QProcess agent, scanbd;
    agent.setProcessEnvironment(env);
    scanbd.setProcessEnvironment(env);
    // scanbd reports that no system bus is there to announce its actions on, and polls all the
    // same.
    scanbd.setStandardErrorFile(QProcess::nullDevice());
    agent.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    agent.start(agentApp + QStringLiteral("/Contents/MacOS/PerchAgent"), {});
    scanbd.start(QString::fromLatin1(kScanbd),
                 {QStringLiteral("-f"), QStringLiteral("-c"), configuration});
    if (!agent.waitForStarted() || !scanbd.waitForStarted()) {
        state.SkipWithError("could not start both programs");
        return;
    }
    QThread::sleep(kWarmUpSeconds);
    const QStringList opened = backend().log().filter(QStringLiteral("open a"));
    if (opened.size() < 2 || agent.state() != QProcess::Running ||
        scanbd.state() != QProcess::Running) {
        state.SkipWithError("the agent and scanbd do not both watch the device");
        return;
    }
    const pid_t agentPid = static_cast<pid_t>(agent.processId());
    const pid_t scanbdPid = static_cast<pid_t>(scanbd.processId());
    const QString watcher = QString::fromLatin1(perch::sane::kThreadName);
    const double agentBefore = perch::test::processorSeconds(agentPid);
    const double watcherBefore = perch::test::threadProcessorSeconds(agentPid, watcher);
    const double scanbdBefore = perch::test::processorSeconds(scanbdPid);
    const int restSeconds = perch::bench::restSeconds(kFullRestSeconds);
    for (auto _ : state)
        QThread::sleep(static_cast<unsigned long>(restSeconds));
    const double seconds = restSeconds * static_cast<double>(state.iterations());
    const double agentPercent =
        100.0 * (perch::test::processorSeconds(agentPid) - agentBefore) / seconds;
    const double scanbdPercent =
        100.0 * (perch::test::processorSeconds(scanbdPid) - scanbdBefore) / seconds;
    state.counters["agent_cpu_percent"] = agentPercent;
    // The share of the data source's thread in the agent's time.
    state.counters["watcher_cpu_percent"] =
        100.0 * (perch::test::threadProcessorSeconds(agentPid, watcher) - watcherBefore) / seconds;
    state.counters["scanbd_cpu_percent"] = scanbdPercent;
    state.counters["cpu_ratio"] = scanbdPercent > 0 ? agentPercent / scanbdPercent : 0;
    agent.terminate();
    scanbd.terminate();
    agent.waitForFinished();
    scanbd.waitForFinished();
}

BENCHMARK(BM_SimulatorFunction);
BENCHMARK(BM_SaneFunction);
BENCHMARK(BM_IdleAgentWithSaneBesideScanbd)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
