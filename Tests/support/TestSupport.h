#pragma once

#include <QString>

#include <functional>

namespace perch::test {

// The temporary folder that stands for the user's home during this test run.
QString homeDir();

// Runs the event loop until predicate holds or timeoutMs pass; answers the predicate's last value.
bool waitFor(const std::function<bool()>& predicate, int timeoutMs = 5000);

} // namespace perch::test
