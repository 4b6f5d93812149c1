#pragma once

#include "PerchScan/jobs/Job.h"
#include "PerchScan/scanner/DeviceOptions.h"

#include <QString>

namespace perchscan::scanner {

struct AppliedSettings {
    bool ok = false;
    QString problem;         // when not ok
    bool fromFeeder = false; // pages until the feeder is empty
    bool threshold = false;  // grey pages to be made black and white here
};

// Sets source, mode, resolution and scan area of settings on the device's options; each within
// what the device allows. The source the job asks for must exist; the others are brought to the
// nearest the device offers.
AppliedSettings applySettings(DeviceOptions& options, const ScanSettings& settings);

} // namespace perchscan::scanner
