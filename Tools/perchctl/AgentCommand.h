#pragma once

#include <QStringList>

// `perchctl agent status [--id BUNDLE-ID]`: asks the running agent (bundle identifier
// org.perch.PerchAgent unless given) what it sees, over its diagnostics interface, and prints
// one KEY=VALUE line per entry. arguments are those after "agent". Answers the exit status: 0
// printed, 1 no agent answered, 2 bad arguments (the usage is printed).
int runAgentCommand(const QStringList& arguments);

// Its usage, every option included.
inline constexpr char kAgentUsage[] =
    "usage: perchctl agent status [--id BUNDLE-ID]\n"
    "  Prints what the running agent sees, one KEY=VALUE line each: the scanner's last\n"
    "  reading, polling and watching, the main application, the data source and the paths.\n"
    "  --id  the agent's bundle identifier (default: org.perch.PerchAgent)\n";
