// The simulated scanner's data source: it reports whatever the state file says, read afresh at
// every call, so `perchctl scanner` changes what the agent sees at its next poll.
#include "SimulatorState.h"

#include <PerchDataSource.h>

int32_t GetZBButtonStatus(uint32_t* buttonStatus, uint32_t* usbLocationID) {
    perch::sim::ScannerState state = perch::sim::kUnplugged;
    try {
        state = perch::sim::readStateFile(perch::sim::stateFilePath());
    } catch (...) {
        // Out of memory while forming the path: report unplugged rather than unwind into the
        // agent, which is not prepared for an exception.
    }
    if (buttonStatus)
        *buttonStatus = state.button;
    // No USB bus lies behind the simulated scanner.
    if (usbLocationID)
        *usbLocationID = 0;
    return state.connection;
}
