#pragma once

namespace perch::test {

// Makes this test or benchmark program the keeper of everything it starts: every process started
// from it, directly or not (a main application that an agent started detached), is ended when
// the program ends, whether it returns from main, fails or is interrupted (SIGINT, SIGTERM,
// SIGHUP). Such processes are known by a mark in their environment that they inherit
// (PERCH_TEST_RUN), so that one that was handed on to another parent is found too. Construct it
// first thing in main, before any process is started.
class DescendantKeeper {
public:
    DescendantKeeper();
    ~DescendantKeeper();
    DescendantKeeper(const DescendantKeeper&) = delete;
    DescendantKeeper& operator=(const DescendantKeeper&) = delete;
};

// Ends every process that carries this program's mark: SIGTERM, then SIGKILL for those still
// there after two seconds.
void endDescendants();

} // namespace perch::test
