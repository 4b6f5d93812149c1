#pragma once

namespace perch::bench {

// How long the benchmarks that watch programs at rest measure, in seconds: fullSeconds, or one
// second in a smoke run (the environment variable PERCH_BENCH_SMOKE set, as the tests run each
// benchmark once), which only shows that the benchmark runs.
int restSeconds(int fullSeconds);

} // namespace perch::bench
