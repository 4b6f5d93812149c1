#pragma once

#include "AppleEvent.h"
#include "Application.h"
#include "BundleTree.h"
#include "ControllerAccess.h"
#include "MainAppLog.h"
#include "PerchAppCntlr.h"
#include "Scanner.h"
#include "TestSupport.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace perch::test {

// What a program run to its end left behind.
struct ProcessRun {
    bool finished = false;
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs program to its end while this thread goes on answering events (the agent under test
// lives in this process).
ProcessRun runAnswering(const QString& program, const QStringList& arguments,
                        int timeoutMs = 30000);
// `perchctl send ARGUMENTS...`, run as above.
ProcessRun perchctlSend(const QStringList& arguments);

// Calls a method of the running PerchScan's control interface; answers its integer result, or
// nullopt when the call failed (for a method without result: 0 when it succeeded).
std::optional<int> callMainAppControl(const QString& method, const QVariantList& arguments);

// The data of a descriptor: the raw bytes of value, in the host's byte order.
template <typename T> QByteArray hostBytes(T value) {
    return QByteArray(reinterpret_cast<const char*>(&value), sizeof value);
}

// Sets an environment variable for the life of the object, then restores it.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const QByteArray& value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* mName;
    std::optional<QByteArray> mSaved;
};

// A staged PerchScan.app holding the agent, made this program's main bundle; the simulated
// scanner connected with no button pressed; a fresh main-application log.
class LinkTest : public ::testing::Test {
protected:
    void SetUp() override;

    // A controller after its start-up; its handlers take this process's events.
    std::unique_ptr<PerchAppCntlr> startController();
    // Starts the staged PerchScan as the test's own process and waits until the agent has
    // answered its status query; answers its pid, or -1.
    pid_t startMainApp();
    // Ends every PerchScan started so far and waits until the workspace has reported the end of
    // each, so that no report reaches a later controller.
    void endMainApps();
    // How many logged lines start with prefix.
    int countLines(const QString& prefix) const;
    // The index-th logged line (counting from 0) that starts with prefix, waited for.
    QString waitForNthLine(const QString& prefix, int index, int timeoutMs = 10000) const;

    using Access = PerchAppCntlrTestAccess;

    BundleTree tree;
    MainAppLog log;
    Application app;
    QString agentPath;
};

} // namespace perch::test
