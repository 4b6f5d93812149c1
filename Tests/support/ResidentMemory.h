#pragma once

#include <QtGlobal>

#include <sys/types.h>
#include <unistd.h>

namespace perch::test {

// The resident memory of process pid (this one by default) in KiB; -1 when it cannot be read.
//
// A program that measures memory this way and is built with AddressSanitizer runs with a small
// quarantine for freed blocks (the default, 256 MiB, would fill over a long run and hide what the
// program itself keeps).
qint64 residentKiB(pid_t pid = getpid());

} // namespace perch::test
