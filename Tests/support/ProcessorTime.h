#pragma once

#include <QString>

#include <sys/types.h>

namespace perch::test {

// The processor time that process pid has used so far, all its threads, user and system, in
// seconds; 0 when it cannot be read.
double processorSeconds(pid_t pid);

// How many times the threads of process pid have been put on a processor so far (the third field
// of /proc/PID/task/TID/schedstat, summed): a thread that sleeps between its work counts once a
// wake-up. 0 when it cannot be read.
qulonglong scheduledTimes(pid_t pid);

// The processor time used so far by the threads of process pid named threadName (as they show
// in /proc/PID/task/TID/comm), in seconds.
double threadProcessorSeconds(pid_t pid, const QString& threadName);

} // namespace perch::test
