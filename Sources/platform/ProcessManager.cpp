/*
 * Lists and describes processes from /proc, with test fakes kept in one shared list. processes()
 * sorts the numeric folder names and appends the fakes. information() searches the fakes first,
 * then reads the process's exe link and, when that path has the bundle layout, asks the bundle for
 * its identifier.
 */
#include "ProcessManager.h"

#include "Bundle.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <utility>

namespace perch {
namespace {

// Above /proc/sys/kernel/pid_max's ceiling (2^22), so never a real process.
constexpr pid_t kFirstFakePid = 1 << 23;
std::vector<std::pair<pid_t, std::optional<ProcessManager::Information>>> gFakes;

std::optional<pid_t> parsePid(const char* name) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(name, &end, 10);
    // Takes whole positive numbers only: "412" passes, while "self", "12a" and values beyond
    // INT_MAX are refused.
    if (errno != 0 || end == name || *end != '\0' || value <= 0 || value > INT_MAX)
        return std::nullopt;
    return static_cast<pid_t>(value);
}

} // namespace

std::vector<pid_t> ProcessManager::processes() {
    std::vector<pid_t> pids;
    if (DIR* proc = ::opendir("/proc")) {
        while (const dirent* entry = ::readdir(proc))
            if (auto pid = parsePid(entry->d_name))
                pids.push_back(*pid);
        ::closedir(proc);
    }
    std::sort(pids.begin(), pids.end());
    for (const auto& fake : gFakes)
        pids.push_back(fake.first);
    return pids;
}

std::optional<ProcessManager::Information> ProcessManager::information(pid_t pid) {
    // A fake added without information answers nullopt here, just like an unreadable process.
    for (const auto& [fakePid, info] : gFakes)
        if (fakePid == pid)
            return info;

    char link[64];
    std::snprintf(link, sizeof link, "/proc/%d/exe", static_cast<int>(pid));
    char target[PATH_MAX];
    // readlink writes no terminating null, so length alone marks the path's end.
    const ssize_t length = ::readlink(link, target, sizeof target - 1);
    if (length <= 0)
        return std::nullopt; // ended, a kernel thread, or another user's
    Information info;
    info.executable = std::string(target, static_cast<std::size_t>(length));
    if (auto bundlePath = enclosingBundlePath(*info.executable))
        if (auto bundle = Bundle::withPath(*bundlePath))
            info.bundleIdentifier = bundle->bundleIdentifier();
    return info;
}

std::optional<std::string> ProcessManager::enclosingBundlePath(const std::string& executable) {
    // ".../X.app/Contents/MacOS/X": three components up from the file.
    std::string path = executable;
    // The empty entry accepts any file name. "/opt/X.app/Contents/MacOS/X" is cut to
    // "/opt/X.app/Contents/MacOS", "/opt/X.app/Contents", then "/opt/X.app"; a slash at position 0
    // gives nullopt.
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

pid_t ProcessManager::addFakeForTesting(std::optional<Information> information) {
    // Ids count up from 8388608; clearing the list restarts them.
    const pid_t pid = kFirstFakePid + static_cast<pid_t>(gFakes.size());
    gFakes.emplace_back(pid, std::move(information));
    return pid;
}

void ProcessManager::clearFakesForTesting() { gFakes.clear(); }

} // namespace perch
