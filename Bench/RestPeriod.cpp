/*
 * Picks a measuring time by whether an environment variable exists, whatever its value.
 */
#include "RestPeriod.h"

#include <cstdlib>

namespace perch::bench {

int restSeconds(int fullSeconds) { return std::getenv("PERCH_BENCH_SMOKE") ? 1 : fullSeconds; }

} // namespace perch::bench
