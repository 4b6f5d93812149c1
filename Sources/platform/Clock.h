#pragma once

namespace perch {

// The wall clock, replaceable in tests.
class Clock {
public:
    virtual ~Clock() = default;
    // Seconds since 1970-01-01 00:00 UTC.
    virtual double secondsSince1970() const = 0;

    static const Clock& instance();
    // Installs clock (not owned); nullptr restores the system clock.
    static void setInstance(const Clock* clock);
};

} // namespace perch
