#pragma once

#include "AgentFixture.h"
#include "ChildProcess.h"
#include "ScopedEnvironment.h"
#include "platform/appleevents/AppleEvent.h"

#include <QProcess>
#include <QString>

#include <optional>

namespace perch::test {

// Calls a method of the running PerchScan's control interface; answers its integer result, or
// nullopt when the call failed (for a method without result: 0 when it succeeded).
std::optional<int> callMainAppControl(const QString& method, const QVariantList& arguments);

// The data of a descriptor: the raw bytes of value, in the host's byte order.
template <typename T> QByteArray hostBytes(T value) {
    return QByteArray(reinterpret_cast<const char*>(&value), sizeof value);
}

// A process that sends the status query from a program in no bundle and stays until it is
// ended, as a main application run by an interpreter does (the agent takes it for the main
// application while it runs). Ended when this goes.
class StayingQuery {
public:
    explicit StayingQuery(bool waitForReply = true);
    ~StayingQuery();
    StayingQuery(const StayingQuery&) = delete;
    StayingQuery& operator=(const StayingQuery&) = delete;

    // Waits until the query was answered ("TYPE DATA") or, without a reply asked for, sent
    // ("sent"); empty when neither came.
    QString waitForAnswer(int timeoutMs = 10000);
    pid_t pid() const { return static_cast<pid_t>(mProcess.processId()); }
    void end();

private:
    QProcess mProcess;
};

// An agent test with the simulated scanner connected and no button pressed.
class LinkTest : public AgentTest {
protected:
    void SetUp() override;

    // Starts the staged PerchScan as the test's own process and waits until the agent has
    // answered its status query; answers its pid, or -1.
    pid_t startMainApp();
    // Ends every PerchScan started so far and waits until the workspace has reported the main
    // application's end, so that no report reaches a later controller.
    void endMainApps();
    // How many logged lines start with prefix.
    int countLines(const QString& prefix) const;
    // The index-th logged line (counting from 0) that starts with prefix, waited for.
    QString waitForNthLine(const QString& prefix, int index, int timeoutMs = 10000) const;
};

} // namespace perch::test
