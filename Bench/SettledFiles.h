#pragma once

namespace perch::bench {

// Waits until the files written so far count as settled for the agent's kept property lists
// (platform/core/KeptPropertyLists.h), as an installed bundle's files are long before the agent
// starts: a benchmark that has just staged its bundle trees then measures the agent as it runs,
// not in the first seconds after an install, when every file is read again at each use. No wait
// in a smoke run (PERCH_BENCH_SMOKE set).
void letFilesSettle();

} // namespace perch::bench
