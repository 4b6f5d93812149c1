#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>

namespace perch {

// What tells one state of a file from another: a file rewritten in place (its size or times
// change) or replaced by another renamed over it (another inode) gets another identity.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;
    bool regular = false;

    bool operator==(const FileIdentity&) const = default;
};

// The identity of the file status describes.
FileIdentity fileIdentity(const struct stat& status);
// The identity of the file at path; nullopt when it cannot be looked at.
std::optional<FileIdentity> fileIdentity(const std::string& path);

} // namespace perch
