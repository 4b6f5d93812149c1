#pragma once

#include <QStringList>

// `perchctl scanner ...`: sets or shows the simulated scanner's state. arguments are those after
// "scanner". Answers the exit status: 0 done, 1 the state file could not be written, 2 bad
// arguments (the usage is printed).
int runScannerCommand(const QStringList& arguments);
