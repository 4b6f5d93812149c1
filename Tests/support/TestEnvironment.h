#pragma once

#include <QString>

namespace perch::test {

// Sets this process's environment, which the agents and tools it starts inherit, apart from the
// user's: home, XDG folders and the runtime folder made below root; no XDG_CONFIG_DIRS and none of
// the variables that steer the simulated scanner, PerchScan and the contract fixture; the C
// locale and the offscreen Qt platform. False when the folders could not be made.
bool setUpTestEnvironment(const QString& root);

} // namespace perch::test
