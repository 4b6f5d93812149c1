#include "SaneLog.h"

#include <cstdio>

namespace perch::sane {

void logLine(std::string_view message) {
    std::fprintf(stderr, "perch.sane: %.*s\n", static_cast<int>(message.size()), message.data());
}

} // namespace perch::sane
