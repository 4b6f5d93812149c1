#include "platform/system/ProcessManager.h"

#include "platform/core/Bundle.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unistd.h>
#include <utility>

namespace perch {
namespace {

// The kernel's mark on the link of a program whose file is gone.
constexpr std::string_view kDeletedMark = " (deleted)";

std::optional<pid_t> parsePid(const char* name) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(name, &end, 10);
    if (errno != 0 || end == name || *end != '\0' || value <= 0 || value > INT_MAX)
        return std::nullopt;
    return static_cast<pid_t>(value);
}

// The real user of a process, from the "Uid:" line of /proc/PID/status; nullopt when it has
// ended. Read with one read into a buffer: the start-up reads it for every process there is.
std::optional<uid_t> realUserId(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/status", static_cast<int>(pid));
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    // The "Uid:" line comes within the first few hundred bytes (the name before it is at most 64
    // escaped bytes).
    char text[1024];
    const ssize_t length = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (length <= 0)
        return std::nullopt;
    text[length] = '\0';
    const char* line = std::strstr(text, "\nUid:");
    if (!line)
        return std::nullopt;
    const char* digits = line + 5;
    char* end = nullptr;
    errno = 0;
    const unsigned long value = std::strtoul(digits, &end, 10);
    if (end == digits || errno != 0)
        return std::nullopt;
    return static_cast<uid_t>(value);
}

// The path a program was started from, given its /proc/PID/exe link and what the link reads.
std::string programPath(const char* link, std::string target) {
    if (target.size() <= kDeletedMark.size() ||
        target.compare(target.size() - kDeletedMark.size(), kDeletedMark.size(), kDeletedMark) != 0)
        return target;
    // A file really named so is the running program itself.
    struct stat running {};
    struct stat named {};
    if (::stat(link, &running) == 0 && ::stat(target.c_str(), &named) == 0 &&
        running.st_dev == named.st_dev && running.st_ino == named.st_ino)
        return target;
    target.resize(target.size() - kDeletedMark.size());
    return target;
}

// The processes /proc shows.
class SystemTable : public ProcessManager::Table {
public:
    std::vector<std::pair<pid_t, uid_t>> entries() const override {
        std::vector<std::pair<pid_t, uid_t>> entries;
        if (DIR* proc = ::opendir("/proc")) {
            while (const dirent* entry = ::readdir(proc))
                if (const auto pid = parsePid(entry->d_name))
                    if (const auto uid = realUserId(*pid))
                        entries.emplace_back(*pid, *uid);
            ::closedir(proc);
        }
        std::sort(entries.begin(), entries.end());
        return entries;
    }

    std::optional<ProcessManager::Information> information(pid_t pid) const override {
        char link[64];
        std::snprintf(link, sizeof link, "/proc/%d/exe", static_cast<int>(pid));
        char target[PATH_MAX];
        const ssize_t length = ::readlink(link, target, sizeof target - 1);
        if (length <= 0)
            return std::nullopt; // ended, a kernel thread, or another user's
        ProcessManager::Information info;
        info.executable = programPath(link, std::string(target, static_cast<std::size_t>(length)));
        if (auto bundlePath = ProcessManager::enclosingBundlePath(*info.executable))
            if (auto bundle = Bundle::withPath(*bundlePath))
                info.bundleIdentifier = bundle->bundleIdentifier();
        return info;
    }
};

} // namespace

const ProcessManager::Table& ProcessManager::system() {
    static const SystemTable table;
    return table;
}

std::vector<pid_t> ProcessManager::processes(const Table& table) {
    const uid_t self = ::getuid();
    std::vector<pid_t> pids;
    for (const auto& [pid, uid] : table.entries())
        if (uid == self)
            pids.push_back(pid);
    return pids;
}

std::optional<std::string> ProcessManager::enclosingBundlePath(const std::string& executable) {
    // ".../X.app/Contents/MacOS/X": three components up from the file.
    std::string path = executable;
    for (const char* expected : {"", "MacOS", "Contents"}) {
        const auto slash = path.rfind('/');
        if (slash == std::string::npos || slash == 0)
            return std::nullopt;
        if (*expected && path.substr(slash + 1) != expected)
            return std::nullopt;
        path.resize(slash);
    }
    return path;
}

} // namespace perch
