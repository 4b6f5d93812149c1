#pragma once

#include "PerchScan/app/JobRun.h"
#include "PerchScan/destinations/Handoff.h"

namespace perchscan::app {

// Hands a job's finished document on as its destination says: nothing more for a folder (or a
// print job, printed while it was scanned), a new mail with it attached, or the application that
// opens it. done gets the outcome once.
void handOnDocument(const Job& job, const JobResult& result, QObject* context,
                    destinations::HandoffDone done);

} // namespace perchscan::app
