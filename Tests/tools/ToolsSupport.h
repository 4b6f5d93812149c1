#pragma once

#include "ChildProcess.h"
#include "ScopedEnvironment.h"

#include <PerchDataSource.h>

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>

namespace perch::test {

// What the data source answered: the connection status and the button status.
struct Reading {
    std::int32_t connection;
    std::uint32_t button;
    bool operator==(const Reading&) const = default;
};
void PrintTo(const Reading& reading, std::ostream* os);

// GetZBButtonStatus of the built PerchSimulator.ds, loaded with dlopen from the executable that
// the bundle's Info.plist names, as the agent loads it; nullptr when that fails.
GetZBButtonStatusFunc simulatorFunction();
// One reading of the simulated data source, taken as the agent takes it.
Reading readSimulator();

// A test of the simulated data source: the data source loaded, and PERCH_SIM_STATE naming a state
// file in a fresh temporary folder for the test's length.
class SimulatorStateTest : public ::testing::Test {
protected:
    void SetUp() override;

    void writeState(const QByteArray& content);
    // The state file's content; empty when it cannot be read.
    QByteArray stateFileContent() const;

    QTemporaryDir mFolder;
    QString mStatePath = mFolder.filePath(QStringLiteral("state"));
    ScopedEnvironment mStateVariable{"PERCH_SIM_STATE", mStatePath};
};

} // namespace perch::test
