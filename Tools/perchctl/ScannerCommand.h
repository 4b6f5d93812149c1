#pragma once

#include <QStringList>

// `perchctl scanner ...`: sets or shows the simulated scanner's state. arguments are those after
// "scanner". Answers the exit status: 0 done, 1 the state file could not be written, 2 bad
// arguments (the usage is printed).
int runScannerCommand(const QStringList& arguments);

// Its usage, every option included.
inline constexpr char kScannerUsage[] =
    "usage: perchctl scanner plug | unplug | press [N] | release "
    "| connection N | status\n"
    "  plug          connection 0 (connected and usable)\n"
    "  unplug        connection -1, button 0\n"
    "  press [N]     button N (a nonzero value, default 1)\n"
    "  release       button 0\n"
    "  connection N  any connection status (a signed 32-bit value)\n"
    "  status        print the connection and button status\n"
    "The state lives in $PERCH_SIM_STATE, else in $XDG_RUNTIME_DIR, else in the user's cache\n"
    "folder.\n";
