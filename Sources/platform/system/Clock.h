#pragma once

namespace perch {

// A wall clock: the system's, or one a test gives the part that reads it.
class Clock {
public:
    virtual ~Clock() = default;
    // Seconds since 1970-01-01 00:00 UTC.
    virtual double secondsSince1970() const = 0;

    // The system's wall clock.
    static const Clock& system();
};

} // namespace perch
