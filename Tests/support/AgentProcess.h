#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QVariantMap>

#include <gtest/gtest.h>

namespace perch::test {

// The environment of a built agent that a test starts: this process's, on the offscreen platform,
// with the build's data sources.
QProcessEnvironment agentEnvironment();

// Starts the program of the agent's bundle at agentPath in process, in agentEnvironment(), with
// its output passed through to this process's; false when it did not start.
bool startAgentProcess(QProcess& process, const QString& agentPath);
// The same in environment, its output as output says.
bool startAgentProcess(QProcess& process, const QString& agentPath,
                       const QProcessEnvironment& environment,
                       QProcess::ProcessChannelMode output = QProcess::ForwardedChannels);

// Whether an agent owns the bus name of this run's agent identifier on the session bus: up and
// past its start.
bool agentOwnsItsName();

// What the agent that owns that bus name tells of itself over its diagnostics interface;
// empty when no agent answers.
QVariantMap agentStatus();

// Runs the event loop until the agent has ticked count times since it started (its start-up
// drain is then over), or timeoutMs pass.
bool waitForAgentTicks(qulonglong count, int timeoutMs = 10000);

// Waits up to timeoutMs for process to end; success when it ended normally with status 0.
::testing::AssertionResult endsWithStatusZero(QProcess& process, int timeoutMs);

} // namespace perch::test
