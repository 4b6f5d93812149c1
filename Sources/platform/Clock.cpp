/*
 * Serves the current clock through one pointer, which starts at the system clock.
 */
#include "Clock.h"

#include <chrono>

namespace perch {
namespace {

class SystemClock final : public Clock {
public:
    double secondsSince1970() const override {
        using namespace std::chrono;
        return duration<double>(system_clock::now().time_since_epoch()).count();
    }
};

const SystemClock gSystemClock;
const Clock* gClock = &gSystemClock;

} // namespace

const Clock& Clock::instance() { return *gClock; }

// The pointer alone is kept, so clock must outlive its installation.
void Clock::setInstance(const Clock* clock) { gClock = clock ? clock : &gSystemClock; }

} // namespace perch
