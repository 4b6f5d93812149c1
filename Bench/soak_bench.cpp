// A long session as a user's goes, for memory that must stay flat: rounds of a press of the
// scanner's button (the agent starts the main application, which sends its status query), then
// the main application crashing (SIGKILL); every fifth round the scanner is unplugged and plugged
// in again and the menu is opened as a tray opens it (AboutToShow, then GetLayout). The agent is
// the built one, a process of its own, offscreen; the main application is the contract fixture,
// which writes its preferences (three jobs) at each start, as the scanning application does, so
// that the agent rebuilds its menu each round.
// It runs for SOAK_SECONDS (60 unless set), five rounds at least (a smoke run does five), and
// reports the agent's resident memory after the first round and at the end, its growth per round,
// the launches and the agent's open descriptors.
#include "AgentProcess.h"
#include "BundleTree.h"
#include "MainAppLog.h"
#include "ResidentMemory.h"
#include "Scanner.h"
#include "TestSupport.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <benchmark/benchmark.h>

#include <csignal>
#include <cstdlib>

namespace {

constexpr int kDefaultSeconds = 60;
// The fewest rounds: one with the scanner plugged in again and the menu opened.
constexpr int kLeastRounds = 5;
constexpr int kWaitMs = 15000;

int soakSeconds() {
    if (std::getenv("PERCH_BENCH_SMOKE"))
        return 0;
    const char* text = std::getenv("SOAK_SECONDS");
    const int seconds = text ? std::atoi(text) : 0;
    return seconds > 0 ? seconds : kDefaultSeconds;
}

qsizetype openDescriptors(qint64 pid) {
    return QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryList(QDir::NoDotAndDotDot).size();
}

// The preferences the main application writes at each start: three jobs of different kinds.
constexpr char kSettings[] = R"({"ZB_ShowIcnLogInPC": true, "ZB_JobMdlArray": [
    {"ZBMenu_Num": -1, "ZBMenu_BtnState": 1},
    {"ZBMenu_Num": 1, "ZBMenu_TitleStr": "Scan to Folder", "ZBMenu_FuncType": 0,
     "ZBMenu_BtnState": 1},
    {"ZBMenu_Num": 2, "ZBMenu_TitleStr": "Scan to E-mail", "ZBMenu_FuncType": 1}]})";

QVariant status(const char* key) { return perch::test::agentStatus().value(QLatin1String(key)); }

bool waitForStatus(const char* key, const QVariant& value) {
    return perch::test::waitFor([&] { return status(key) == value; }, kWaitMs);
}

// The menu opened as a tray opens it, on the agent's item.
bool openMenu(qint64 agentPid) {
    const QString item = QStringLiteral("org.kde.StatusNotifierItem-%1-1").arg(agentPid);
    const auto call = [&](const QString& method, const QVariantList& arguments) {
        QDBusMessage message = QDBusMessage::createMethodCall(
            item, QStringLiteral("/MenuBar"), QStringLiteral("com.canonical.dbusmenu"), method);
        message.setArguments(arguments);
        return QDBusConnection::sessionBus().call(message).type() == QDBusMessage::ReplyMessage;
    };
    return call(QStringLiteral("AboutToShow"), {0}) &&
           call(QStringLiteral("GetLayout"), {0, -1, QStringList()});
}

// One round; false, with why in error, when the agent did not do what a user expects.
bool runRound(int round, qint64 agentPid, const perch::test::MainAppLog& log, std::string& error) {
    perch::test::setScanner(0, 1);
    if (!log.waitForStarts(round, kWaitMs)) {
        error = "the press did not start the main application";
        return false;
    }
    perch::test::setScanner(0, 0);
    if (!waitForStatus("MainApplicationRunning", true)) {
        error = "the main application's status query was not answered";
        return false;
    }
    ::kill(log.startedPids().back(), SIGKILL);
    if (!waitForStatus("MainApplicationRunning", false)) {
        error = "the main application's end was not seen";
        return false;
    }
    if (round % 5 == 0) {
        perch::test::unplugScanner();
        if (!waitForStatus("ConnectionStatus", -1)) {
            error = "the unplugged scanner was not seen";
            return false;
        }
        perch::test::setScanner(0, 0);
        if (!waitForStatus("ConnectionStatus", 0) || !openMenu(agentPid)) {
            error = "the scanner plugged in again, or the menu, did not answer";
            return false;
        }
    }
    return true;
}

void BM_PressAndCrashSoak(benchmark::State& state) {
    perch::test::BundleTree tree;
    const QString agentApp = tree.makeStandardLayout();
    const perch::test::MainAppLog log;
    perch::test::setScanner(0, 0);
    const QString settings = QDir::homePath() + QStringLiteral("/soak-settings.json");
    QFile settingsFile(settings);
    if (!settingsFile.open(QIODevice::WriteOnly) || settingsFile.write(kSettings) < 0) {
        state.SkipWithError("cannot write the settings description");
        return;
    }
    settingsFile.close();
    QProcessEnvironment environment = perch::test::agentEnvironment();
    environment.insert(QStringLiteral("PERCH_SCAN_SETTINGS"), settings);
    QProcess agent;
    agent.setStandardOutputFile(QProcess::nullDevice());
    agent.setStandardErrorFile(QProcess::nullDevice());
    if (!perch::test::startAgentProcess(agent, agentApp, environment) ||
        !perch::test::waitForAgentTicks(3)) {
        state.SkipWithError("the agent did not start");
        return;
    }
    const qint64 pid = agent.processId();
    const int seconds = soakSeconds();
    int rounds = 0;
    qint64 firstKiB = 0;
    qsizetype firstDescriptors = 0;
    std::string error;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        do {
            if (!runRound(++rounds, pid, log, error))
                break;
            if (rounds == 1) {
                firstKiB = perch::test::residentKiB(static_cast<pid_t>(pid));
                firstDescriptors = openDescriptors(pid);
            }
        } while (rounds < kLeastRounds || clock.elapsed() < seconds * 1000LL);
    }
    const qint64 lastKiB = perch::test::residentKiB(static_cast<pid_t>(pid));
    state.counters["rounds"] = rounds;
    state.counters["launches"] = static_cast<double>(log.startedPids().size());
    state.counters["rss_first_KiB"] = static_cast<double>(firstKiB);
    state.counters["rss_last_KiB"] = static_cast<double>(lastKiB);
    state.counters["growth_per_round_KiB"] =
        rounds > 1 ? static_cast<double>(lastKiB - firstKiB) / (rounds - 1) : 0;
    state.counters["fds_growth"] = static_cast<double>(openDescriptors(pid) - firstDescriptors);
    agent.terminate();
    agent.waitForFinished();
    log.endAll();
    if (!error.empty())
        state.SkipWithError(("round " + std::to_string(rounds) + ": " + error).c_str());
}

BENCHMARK(BM_PressAndCrashSoak)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
