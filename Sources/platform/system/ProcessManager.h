#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <utility>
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

    // A table of processes: the system's, read from /proc, or one that a test makes up (a process
    // of a bundle whose information lacks the executable, another user's process).
    class Table {
    public:
        virtual ~Table() = default;
        // Every process with its real user id, in ascending order of id; a process that ends
        // while it is read is left out.
        virtual std::vector<std::pair<pid_t, uid_t>> entries() const = 0;
        // What is known of a process; nullopt when it has ended or cannot be read.
        virtual std::optional<Information> information(pid_t pid) const = 0;
    };
    static const Table& system();

    // The ids of the processes in table whose real user is this process's real user, in
    // ascending order: another user's processes are never listed, even to a process privileged
    // enough to read them.
    static std::vector<pid_t> processes(const Table& table = system());
    // What is known of a process (another user's cannot be read).
    static std::optional<Information> information(pid_t pid) { return system().information(pid); }

    // The bundle folder whose Contents/MacOS holds executable: "X.app/Contents/MacOS/X" gives
    // "X.app"; nullopt when the executable lies in no bundle.
    static std::optional<std::string> enclosingBundlePath(const std::string& executable);
};

} // namespace perch
