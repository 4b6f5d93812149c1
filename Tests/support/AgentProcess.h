#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <gtest/gtest.h>

namespace perch::test {

// The environment of a built agent that a test starts: this process's, on the offscreen platform,
// with the build's data sources.
QProcessEnvironment agentEnvironment();

// Starts the program of the agent's bundle at agentPath in process, in agentEnvironment(), with
// its output passed through to this process's; false when it did not start.
bool startAgentProcess(QProcess& process, const QString& agentPath);
// The same in environment.
bool startAgentProcess(QProcess& process, const QString& agentPath,
                       const QProcessEnvironment& environment);

// Whether an agent owns the agent's bus name on the session bus: up and past its start.
bool agentOwnsItsName();

// Waits up to timeoutMs for process to end; success when it ended normally with status 0.
::testing::AssertionResult endsWithStatusZero(QProcess& process, int timeoutMs);

} // namespace perch::test
