#pragma once

#include "platform/core/FileIdentity.h"
#include "platform/core/Value.h"

#include <sys/types.h>

#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace perch::plist {

// Property-list files read as readFile reads them, kept and handed out again while each file is
// the same: the same device and inode, size, and modification and change times to the
// nanosecond. Any write, a rename over it or a touch changes one of these, so a changed file is
// read again at its very next use and every answer is what a fresh read would give.
//
// File times come from a coarse clock: two writes within one of its steps (milliseconds, two
// seconds on some file systems) can leave a file with the same times. A file changed less than
// kSettleSeconds ago is therefore not kept: it is read at each use until it has settled. Files
// that are gone are forgotten; at most kMaxFiles are kept (all are let go when one more would
// pass that). Safe to use from any thread.
class KeptPropertyLists {
public:
    static constexpr std::time_t kSettleSeconds = 3;
    static constexpr std::size_t kMaxFiles = 64;

    // now answers the current time in seconds (the real clock unless a test gives another).
    explicit KeptPropertyLists(std::function<std::time_t()> now = nullptr);

    // The property list in the file at path; nullptr where readFile gives nullopt.
    std::shared_ptr<const Value> read(const std::string& path);
    // How many files are kept.
    std::size_t size() const;

    // The process's one instance, which readKeptFile reads through.
    static KeptPropertyLists& shared();

private:
    struct Kept {
        FileIdentity identity;
        std::shared_ptr<const Value> value; // nullptr: the file holds no property list
    };

    std::function<std::time_t()> mNow;
    mutable std::mutex mMutex;
    std::unordered_map<std::string, Kept> mFiles;
};

// The shared instance's read.
std::shared_ptr<const Value> readKeptFile(const std::string& path);

} // namespace perch::plist
