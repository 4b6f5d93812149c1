// The status query's round trip, beside its floor in the same run: a client asks the built agent
// (a process of its own, started from a staged bundle tree) 'evCT'/'CkSt' and takes the reply's
// parameters; the floor is a bare method call with no work, Peer.Ping, to the same agent on the
// same bus. A third line shows the event object's own cost: an event that no handler takes.
#include "AppleEvent.h"
#include "AppleEventManager.h"
#include "BundleTree.h"
#include "EventProgram.h"
#include "MainAppLog.h"
#include "Scanner.h"
#include "TestSupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <thread>

namespace {

using namespace perch;

constexpr char kAgentBusName[] = "org.perch.PerchAgent";

// The built agent, started once for the whole run and ended with it.
class AgentProcess {
public:
    static AgentProcess& shared() {
        static AgentProcess agent;
        return agent;
    }

    bool ready() const { return mReady; }

    ~AgentProcess() {
        if (mPid <= 0)
            return;
        ::kill(mPid, SIGTERM);
        for (int i = 0; i < 500 && test::processRuns(mPid); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

private:
    AgentProcess() {
        test::useDataSources();
        test::unplugScanner(); // no press, so no launch of the main application
        mPid = test::startBundleProgram(mTree.makeStandardLayout());
        mReady = mPid > 0 && test::waitFor([] {
                     return QDBusConnection::sessionBus().interface()->isServiceRegistered(
                         QLatin1String(kAgentBusName));
                 });
    }

    test::BundleTree mTree;
    pid_t mPid = -1;
    bool mReady = false;
};

// Sends event to the agent once per iteration and waits for the reply, which must come with
// expectedStatus and, when expectReturn, carry 'Rtrn'.
void sendToAgent(benchmark::State& state, const AppleEvent& event, std::int32_t expectedStatus,
                 bool expectReturn) {
    if (!AgentProcess::shared().ready()) {
        state.SkipWithError("the agent did not start");
        return;
    }
    AppleEventManager* manager = AppleEventManager::shared();
    const AEDesc agent = test::bundleTarget(kAgentBusName);
    for (auto _ : state) {
        AppleEvent reply;
        const std::int32_t status = manager->sendMessage(
            event, agent, ae::kAEWaitReply | ae::kAECanInteract, ae::kAEDefaultTimeout, &reply);
        if (status != expectedStatus ||
            (expectReturn && reply.paramDescriptor(ae::kReturn) == nullptr)) {
            state.SkipWithError("unexpected reply");
            break;
        }
    }
}

void BM_BareMethodCall(benchmark::State& state) {
    if (!AgentProcess::shared().ready()) {
        state.SkipWithError("the agent did not start");
        return;
    }
    const QDBusConnection bus = QDBusConnection::sessionBus();
    const QDBusMessage ping = QDBusMessage::createMethodCall(
        QLatin1String(kAgentBusName), QStringLiteral("/"),
        QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
    for (auto _ : state) {
        if (bus.call(ping, QDBus::Block).type() != QDBusMessage::ReplyMessage) {
            state.SkipWithError("no reply to Ping");
            break;
        }
    }
}

void BM_StatusQueryRoundTrip(benchmark::State& state) {
    sendToAgent(state, AppleEvent(ae::kClassControl, ae::kCheckStatus), ae::kNoErr, true);
}

void BM_EventNoHandlerTakes(benchmark::State& state) {
    sendToAgent(state, AppleEvent(ae::kClassControl, fourCharCode("Xxxx")),
                ae::kErrAEEventNotHandled, false);
}

BENCHMARK(BM_BareMethodCall);
BENCHMARK(BM_StatusQueryRoundTrip);
BENCHMARK(BM_EventNoHandlerTakes);

} // namespace
