// The logind stand-in: its signals as a separate bus client sees them, emitted directly, through
// its control methods, and from the perch-fake-logind executable driven by gdbus.
#include "FakeLogind.h"
#include "TestSupport.h"
#include "ToolsSupport.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace perch::test {
namespace {

using ::testing::HasSubstr;

const QString kService = QString::fromLatin1(FakeLogind::kServiceName);
const QString kPath = QString::fromLatin1(FakeLogind::kObjectPath);
const QString kManager = QString::fromLatin1(FakeLogind::kManagerInterface);
const QString kControl = QString::fromLatin1(FakeLogind::kControlInterface);
const QString kListenerName = QStringLiteral("fake-logind-test-listener");

// Stores whole messages in order of arrival, so a test can check path, interface and signature as
// well as the argument. The slot runs only while this thread's event loop turns.
class SignalRecorder : public QObject {
    Q_OBJECT
public slots:
    void record(const QDBusMessage& message) { messages.append(message); }

public:
    QList<QDBusMessage> messages;
};

// Shared ground for the in-process fake and the executable: a listener connection, a recorder for
// what it hears, and the check of one recorded signal. The fake itself is made in each test, so
// that its lifetime can be part of what is tested.
class FakeLogindTest : public ::testing::Test {
protected:
    // Qt keeps connections by name, and connectToBus() hands back an existing one. Dropping the
    // name gives the next test a fresh connection without this test's subscriptions.
    void TearDown() override { QDBusConnection::disconnectFromBus(kListenerName); }

    // A second client of the system bus, listening for logind's power signals. Subscribe once the
    // name has its owner, so the subscription follows that owner from the start.
    void subscribe() {
        ASSERT_TRUE(mListener.isConnected());
        for (const QString& member :
             {QStringLiteral("PrepareForSleep"), QStringLiteral("PrepareForShutdown")})
            ASSERT_TRUE(mListener.connect(kService, kPath, kManager, member, &mRecorder,
                                          SLOT(record(QDBusMessage))));
    }

    bool nameHasOwner() { return mListener.interface()->isServiceRegistered(kService).value(); }

    // Takes the oldest recorded message off the list, so a second call would check the one after
    // it. The list may be empty at first: waitFor turns the event loop until the signal is
    // delivered or the time runs out.
    void expectSignal(const QString& member, bool start) {
        ASSERT_TRUE(waitFor([&] { return !mRecorder.messages.isEmpty(); }));
        const QDBusMessage message = mRecorder.messages.takeFirst();
        EXPECT_EQ(message.path(), kPath);
        EXPECT_EQ(message.interface(), kManager);
        EXPECT_EQ(message.member(), member);
        EXPECT_EQ(message.signature(), QStringLiteral("b"));
        // Comparing whole lists also fails on a missing or an extra argument.
        EXPECT_EQ(message.arguments(), QVariantList{start});
    }

    // Opened under its own name, this is a different connection from the shared
    // QDBusConnection::systemBus().
    QDBusConnection mListener =
        QDBusConnection::connectToBus(QDBusConnection::SystemBus, kListenerName);
    SignalRecorder mRecorder;
};

struct SignalCase {
    const char* member;
    bool start;
    // A pointer to member, so one test body can call either emitter; it is bound to the test's own
    // FakeLogind with the .* operator.
    void (FakeLogind::*emitDirectly)(bool);
};

void PrintTo(const SignalCase& signalCase, std::ostream* os) {
    *os << signalCase.member << "(" << signalCase.start << ")";
}

class FakeLogindSignalTest : public FakeLogindTest,
                             public ::testing::WithParamInterface<SignalCase> {};

TEST_P(FakeLogindSignalTest, DirectCallReachesAnotherClient) {
    FakeLogind logind;
    ASSERT_TRUE(logind.isActive()) << logind.errorMessage().toStdString();
    subscribe();
    (logind.*GetParam().emitDirectly)(GetParam().start);
    expectSignal(QString::fromLatin1(GetParam().member), GetParam().start);
}

// The control method's name is the signal's with "Emit" in front: PrepareForSleep is asked for
// through EmitPrepareForSleep.
TEST_P(FakeLogindSignalTest, ControlMethodReachesAnotherClient) {
    FakeLogind logind;
    ASSERT_TRUE(logind.isActive()) << logind.errorMessage().toStdString();
    subscribe();
    QDBusMessage call = QDBusMessage::createMethodCall(
        kService, kPath, kControl, QStringLiteral("Emit") + QString::fromLatin1(GetParam().member));
    call << GetParam().start;
    // Calls from this thread block on a reply the fake's connection (served by this thread's
    // event loop) has to give, so the call goes out asynchronously and the loop turns meanwhile.
    mListener.asyncCall(call);
    expectSignal(QString::fromLatin1(GetParam().member), GetParam().start);
}

INSTANTIATE_TEST_SUITE_P(
    Signals, FakeLogindSignalTest,
    ::testing::Values(SignalCase{"PrepareForSleep", true, &FakeLogind::emitPrepareForSleep},
                      SignalCase{"PrepareForSleep", false, &FakeLogind::emitPrepareForSleep},
                      SignalCase{"PrepareForShutdown", true, &FakeLogind::emitPrepareForShutdown},
                      SignalCase{"PrepareForShutdown", false,
                                 &FakeLogind::emitPrepareForShutdown}));

TEST_F(FakeLogindTest, OwnsTheNameWhileItLives) {
    {
        FakeLogind logind;
        ASSERT_TRUE(logind.isActive()) << logind.errorMessage().toStdString();
        EXPECT_TRUE(nameHasOwner());
    }
    // Asked repeatedly, so the bus has time to register that the name was given up after the
    // destructor ran.
    EXPECT_TRUE(waitFor([&] { return !nameHasOwner(); }));
}

// Losing the contest for the name must not disturb the winner: after the second instance has
// failed, the first still has to reach the listener.
TEST_F(FakeLogindTest, SecondInstanceSaysTheNameIsTaken) {
    FakeLogind first;
    ASSERT_TRUE(first.isActive());
    FakeLogind second;
    EXPECT_FALSE(second.isActive());
    EXPECT_THAT(second.errorMessage().toStdString(), HasSubstr("org.freedesktop.login1"));
    subscribe();
    first.emitPrepareForSleep(true);
    expectSignal(QStringLiteral("PrepareForSleep"), true);
}

TEST_F(FakeLogindTest, ExecutableEmitsWhatGdbusAsksFor) {
    QProcess logind;
    logind.start(QStringLiteral(PERCH_TOOLS_DIR "/perch-fake-logind"), {});
    ASSERT_TRUE(logind.waitForStarted());
    // waitForStarted() only tells that the process runs, not that it already owns the name.
    // Subscribing or calling earlier would race with its start.
    ASSERT_TRUE(waitFor([&] { return nameHasOwner(); }))
        << logind.readAllStandardError().toStdString();
    subscribe();

    // Waiting here for gdbus to end is harmless, since the reply comes from the other process and
    // not from this thread's event loop. The signal is picked up afterwards, when expectSignal
    // turns the loop.
    const ProcessRun call =
        runToEnd(QStringLiteral("gdbus"),
                 {"call", "--system", "--dest", kService, "--object-path", kPath, "--method",
                  kControl + QStringLiteral(".EmitPrepareForShutdown"), "true"});
    EXPECT_EQ(call.exitCode, 0) << call.err.toStdString();
    expectSignal(QStringLiteral("PrepareForShutdown"), true);

    // On Unix this sends SIGTERM; the executable then has to end within waitForFinished()'s
    // default of 30 seconds.
    logind.terminate();
    EXPECT_TRUE(logind.waitForFinished());
}

TEST_F(FakeLogindTest, ExecutableFailsWhenTheNameIsTaken) {
    FakeLogind owner;
    ASSERT_TRUE(owner.isActive());
    QProcess logind;
    logind.start(QStringLiteral(PERCH_TOOLS_DIR "/perch-fake-logind"), {});
    // The name's owner lives on this thread: keep its event loop turning while the other waits.
    ASSERT_TRUE(waitFor([&] { return logind.state() == QProcess::NotRunning; }, 30000));
    // An exit code means something only after a normal exit, so a crash is ruled out first. Code 1
    // stands for the taken name, while wrong arguments give 2.
    EXPECT_EQ(logind.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(logind.exitCode(), 1);
    EXPECT_THAT(logind.readAllStandardError().toStdString(), HasSubstr("org.freedesktop.login1"));
}

// No bus name is needed for this one: the usage text and exit code 2 have to come whatever the
// option is called.
TEST_F(FakeLogindTest, ExecutableRefusesArguments) {
    const ProcessRun run =
        runToEnd(QStringLiteral(PERCH_TOOLS_DIR "/perch-fake-logind"), {"--sleep"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_THAT(run.err.toStdString(), HasSubstr("usage: perch-fake-logind"));
}

} // namespace
} // namespace perch::test

#include "FakeLogindTest.moc"
