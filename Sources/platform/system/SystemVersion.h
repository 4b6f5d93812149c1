#pragma once

#include <cstdint>

namespace perch {

// The system version as the platform's 'sysv' selector reports it: binary-coded decimal, two
// digits of major version, one of minor, one of update (0x1095 is 10.9.5). This desktop answers a
// fixed modern value.
class SystemVersion {
public:
    static constexpr std::int32_t kModern = 0x10F6; // 10.15.6, the last value the encoding holds

    // Answers 0 and writes the version, or answers a nonzero error and leaves version alone.
    static std::int32_t gestalt(std::int32_t& version);
};

} // namespace perch
