/*
 * Supplies the system's wall time through one shared clock, built on first use; readings can jump
 * when the system time is set.
 */
#include "platform/system/Clock.h"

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

} // namespace

const Clock& Clock::system() {
    static const SystemClock clock;
    return clock;
}

} // namespace perch
