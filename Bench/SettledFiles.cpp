/*
 * Blocks the calling thread for a fixed time, or not at all in smoke runs.
 */
#include "SettledFiles.h"

#include "platform/core/KeptPropertyLists.h"

#include <chrono>
#include <cstdlib>
#include <thread>

namespace perch::bench {

void letFilesSettle() {
    if (std::getenv("PERCH_BENCH_SMOKE"))
        return;
    // The extra second carries file ages past the limit, not just up to it.
    std::this_thread::sleep_for(std::chrono::seconds(plist::KeptPropertyLists::kSettleSeconds + 1));
}

} // namespace perch::bench
