#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace perch {

// The running processes, read from /proc.
class ProcessManager {
public:
    struct Information {
        // The path of the program the process runs.
        std::optional<std::string> executable;
        // The identifier of the bundle whose Contents/MacOS holds that program.
        std::optional<std::string> bundleIdentifier;
    };

    // The ids of the running processes, in ascending order, fake entries last.
    static std::vector<pid_t> processes();
    // What is known of a process; nullopt when it has ended or cannot be read (another user's).
    static std::optional<Information> information(pid_t pid);

    // The bundle folder whose Contents/MacOS holds executable: "X.app/Contents/MacOS/X" gives
    // "X.app"; nullopt when the executable lies in no bundle.
    static std::optional<std::string> enclosingBundlePath(const std::string& executable);

    // Entries that cannot be made for real (a process of a bundle whose information lacks the
    // executable, say). Fake ids are above the kernel's pid range.
    static pid_t addFakeForTesting(std::optional<Information> information);
    static void clearFakesForTesting();
};

} // namespace perch
