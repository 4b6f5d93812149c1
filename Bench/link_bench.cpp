// The status query's round trip, beside its floor in the same run: a client asks the built agent
// (a process of its own, started from a staged bundle tree) 'evCT'/'CkSt' and takes the reply's
// parameters; the floor is a bare method call with no work, Peer.Ping, to the same agent on the
// same bus. A third line shows the event object's own cost: an event that no handler takes.
#include "AgentProcess.h"
#include "BundleTree.h"
#include "ChildProcess.h"
#include "EventProgram.h"
#include "RunIdentifiers.h"
#include "Scanner.h"
#include "SettledFiles.h"
#include "TestSupport.h"
#include "platform/appleevents/AppleEvent.h"
#include "platform/appleevents/AppleEventManager.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>

#include <benchmark/benchmark.h>

namespace {

using namespace perch;

// The built agent, started once for the whole run, a child of this process ended (and waited
// for) when the application object goes.
class SharedAgent : public QObject {
public:
    static SharedAgent& shared() {
        static SharedAgent* agent = new SharedAgent(QCoreApplication::instance());
        return *agent;
    }

    bool ready() const { return mReady; }

    ~SharedAgent() override { test::endChild(mProcess); }

private:
    explicit SharedAgent(QObject* parent) : QObject(parent) {
        test::useDataSources();
        test::unplugScanner(); // no press, so no launch of the main application
        const QString agentApp = mTree.makeStandardLayout();
        bench::letFilesSettle();
        mReady =
            test::startAgentProcess(mProcess, agentApp) && test::waitFor(test::agentOwnsItsName);
    }

    test::BundleTree mTree;
    QProcess mProcess;
    bool mReady = false;
};

// Sends event to the agent once per iteration and waits for the reply, which must come with
// expectedStatus and, when expectReturn, carry 'Rtrn'.
void sendToAgent(benchmark::State& state, const AppleEvent& event, std::int32_t expectedStatus,
                 bool expectReturn) {
    if (!SharedAgent::shared().ready()) {
        state.SkipWithError("the agent did not start");
        return;
    }
    AppleEventManager* manager = AppleEventManager::shared();
    const AEDesc agent = test::bundleTarget(test::agentIdentifier().toStdString());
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
    if (!SharedAgent::shared().ready()) {
        state.SkipWithError("the agent did not start");
        return;
    }
    const QDBusConnection bus = QDBusConnection::sessionBus();
    const QDBusMessage ping = QDBusMessage::createMethodCall(
        test::agentIdentifier(), QStringLiteral("/"), QStringLiteral("org.freedesktop.DBus.Peer"),
        QStringLiteral("Ping"));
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
