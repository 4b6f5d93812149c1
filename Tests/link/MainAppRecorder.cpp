#include "MainAppRecorder.h"

#include "EventProgram.h"
#include "RunIdentifiers.h"
#include "platform/appleevents/AppleEventManager.h"

#include <vector>

namespace perch::test {
namespace {

// The event that closes a recording; it is not among the calls answered.
constexpr AEEventClass kBarrierClass = fourCharCode("barr");

} // namespace

MainAppRecorder::MainAppRecorder()
    : mRecorder(mainAppIdentifier(), EventRecorder::Answer::NoParameters) {}

std::vector<MainAppRecorder::Call> MainAppRecorder::callsAfterBarrier() const {
    // The bus keeps the order of one connection's messages: once the barrier is answered, all
    // that this process sent before it has been recorded.
    AppleEventManager::shared()->sendMessage(AppleEvent(kBarrierClass, kBarrierClass),
                                             bundleTarget(mainAppIdentifier().toStdString()),
                                             ae::kAEWaitReply, ae::kAEDefaultTimeout, nullptr);
    std::vector<Call> calls = mRecorder.calls();
    std::erase_if(calls, [](const Call& call) { return call.eventClass == kBarrierClass; });
    return calls;
}

} // namespace perch::test
