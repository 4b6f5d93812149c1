#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

namespace perch {

// The current user's running processes, read from /proc.
class ProcessManager {
public:
    struct Information {
        // The path of the program the process runs. A program whose file was removed or replaced
        // while it runs (an upgrade in place) has the path it was started from.
        std::optional<std::string> executable;
        // The identifier of the bundle whose Contents/MacOS holds that program.
        std::optional<std::string> bundleIdentifier;
    };

    // The ids of the running processes whose real user is this process's real user, in ascending
    // order, fake entries last: another user's processes are never listed, even to a process
    // privileged enough to read them.
    static std::vector<pid_t> processes();
    // What is known of a process; nullopt when it has ended or cannot be read (another user's).
    static std::optional<Information> information(pid_t pid);

    // The bundle folder whose Contents/MacOS holds executable: "X.app/Contents/MacOS/X" gives
    // "X.app"; nullopt when the executable lies in no bundle.
    static std::optional<std::string> enclosingBundlePath(const std::string& executable);

    // Entries that cannot be made for real (a process of a bundle whose information lacks the
    // executable, another user's process, say). Fake ids are above the kernel's pid range.
    static pid_t addFakeForTesting(std::optional<Information> information,
                                   uid_t realUserId = ::getuid());
    static void clearFakesForTesting();
};

} // namespace perch
