#pragma once

#include <QStringList>

// `perchctl agent status [--id BUNDLE-ID]`: asks the running agent (bundle identifier
// org.perch.PerchAgent unless given) what it sees, over its diagnostics interface, and prints
// one KEY=VALUE line per entry. arguments are those after "agent". Answers the exit status: 0
// printed, 1 no agent answered, 2 bad arguments (the usage is printed).
int runAgentCommand(const QStringList& arguments);
