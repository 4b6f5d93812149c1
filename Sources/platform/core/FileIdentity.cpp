/*
 * Condenses a stat result into a value that can be compared to see whether a file has changed.
 */
#include "platform/core/FileIdentity.h"

namespace perch {
namespace {

std::int64_t nanoseconds(const timespec& time) {
    // Widened before multiplying, so the product is computed in 64 bits whatever the width of
    // time_t.
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

} // namespace

FileIdentity fileIdentity(const struct stat& status) {
    return {static_cast<std::uint64_t>(status.st_dev),
            static_cast<std::uint64_t>(status.st_ino),
            static_cast<std::int64_t>(status.st_size),
            nanoseconds(status.st_mtim),
            nanoseconds(status.st_ctim),
            S_ISREG(status.st_mode)};
}

std::optional<FileIdentity> fileIdentity(const std::string& path) {
    struct stat status {};
    // stat follows symbolic links, so a link gives its target's identity.
    if (path.empty() || ::stat(path.c_str(), &status) != 0)
        return std::nullopt;
    return fileIdentity(status);
}

} // namespace perch
