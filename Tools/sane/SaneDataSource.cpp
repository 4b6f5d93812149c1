// The SANE data source: answers from the state that the watcher's thread keeps current, so a
// call never waits for the device.
#include "SaneWatcher.h"

#include <PerchDataSource.h>

namespace {

// When the agent ends, the thread closes the device and ends SANE, given the shutdown grace: a
// backend that hangs does not hold up the agent's end.
struct ReleaseAtExit {
    ~ReleaseAtExit() { perch::sane::SaneWatcher::instance().shutdown(); }
} sReleaseAtExit;

} // namespace

int32_t GetZBButtonStatus(uint32_t* buttonStatus, uint32_t* usbLocationID) {
    const perch::sane::Reading reading = perch::sane::SaneWatcher::instance().call();
    if (buttonStatus)
        *buttonStatus = reading.button;
    // SANE does not tell where on the USB a device sits.
    if (usbLocationID)
        *usbLocationID = 0;
    return reading.connection;
}
