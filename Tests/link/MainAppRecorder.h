#pragma once

#include "EventRecorder.h"

#include <vector>

namespace perch::test {

// Stands in for the main application on the wire: records every call of the event method to the
// name of this run's main application identifier exactly as it came, and answers each call that
// asks for a reply with no parameters.
class MainAppRecorder {
public:
    using Call = EventRecorder::Call;
    using Parameter = EventRecorder::Parameter;

    MainAppRecorder();

    bool ownsName() const { return mRecorder.ownsName(); }

    // The calls so far, after every event this process sent before has arrived: a waited event
    // of this process's session connection goes last, and the calls before it are answered.
    std::vector<Call> callsAfterBarrier() const;

private:
    EventRecorder mRecorder;
};

} // namespace perch::test
