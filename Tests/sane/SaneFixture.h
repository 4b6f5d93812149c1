#pragma once

#include "SaneConfig.h"
#include "SaneTestBackend.h"
#include "ToolsSupport.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <functional>

// What the SANE tests share: the test backend of the program, a clean start for every test, and
// waiting for a reading.
namespace perch::test {

inline constexpr Reading kUnusable{-1, 0};
inline constexpr Reading kLooking{1, 0};
inline constexpr Reading kUsable{0, 0};

// Opening, noticing a change and giving up on a stale reading take a few seconds at most.
inline constexpr int kSanePatienceMs = 10000;

// The backend set-up of this test program: one for the whole program, made before its first SANE
// session reads the environment, and kept until the program ends.
SaneTestBackend& backend();

// Calls read, as the agent calls the data source, until it answers expected.
::testing::AssertionResult readsEventually(const std::function<Reading()>& read, Reading expected);

// A test of SANE sessions over the test backend: no devices, a fresh backend log and no
// configuration file at its start, and no device named in the environment.
class SaneTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;

    // Writes the configuration file in one step: a watcher sees the old file or the new one.
    void writeConfiguration(const QByteArray& text);

    const QString configurationPath = QString::fromStdString(sane::configurationPath());
};

} // namespace perch::test
