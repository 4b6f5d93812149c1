/*
 * Formats log lines straight from the caller's views; the lengths are passed with %.*s because a
 * string_view need not end in a NUL.
 */
#include "SaneLog.h"

#include <cstdio>

namespace perch::sane {

void logLine(std::string_view message, std::string_view detail) {
    if (detail.empty())
        std::fprintf(stderr, "perch.sane: %.*s\n", static_cast<int>(message.size()),
                     message.data());
    else
        std::fprintf(stderr, "perch.sane: %.*s: %.*s\n", static_cast<int>(message.size()),
                     message.data(), static_cast<int>(detail.size()), detail.data());
}

} // namespace perch::sane
