#pragma once

#include <QString>

namespace perch::test {

// The bundle identifiers of the agent and of the main application in every bundle tree this
// program stages (BundleTree): the built bundles' own, with an element unique to this run of the
// program appended ("org.perch.PerchAgent.run_4242_1f2e3d4c"). The agent's single-instance check
// tells copies apart by these identifiers, so a staged agent or main application neither stands
// aside for the user's own agent, nor makes it stand aside, nor meets another test program's.
// Bus names, preferences files and autostart entries, which are named after them, follow.
QString agentIdentifier();
QString mainAppIdentifier();

// The identifiers the build gives the agent's bundle and the main application's.
QString builtAgentIdentifier();
QString builtMainAppIdentifier();

} // namespace perch::test
