/*
 * Finds and ends the processes that a test program leaves behind. The keeper's constructor puts a
 * unique entry into this program's environment, which children inherit, and endDescendants scans
 * /proc for it. Going by environment instead of parentage also finds grandchildren whose parent
 * has ended. The keeper must exist before the first child starts, since earlier ones lack the
 * mark. Clean-up runs from its destructor or, after a signal, on a separate thread fed through a
 * pipe.
 */
#include "Descendants.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace perch::test {
namespace {

constexpr char kMarkName[] = "PERCH_TEST_RUN";

std::string& mark() {
    static std::string entry;
    return entry;
}

// Whether the process pid was started with this program's mark in its environment.
bool carriesMark(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
    const std::string environ((std::istreambuf_iterator<char>(file)),
                              std::istreambuf_iterator<char>());
    // Entries in environ end with a zero byte. Including it, and requiring the start or a zero
    // byte before, keeps a mark ending in "12" from matching one ending in "123".
    const std::string wanted = mark() + '\0';
    return environ.compare(0, wanted.size(), wanted) == 0 ||
           environ.find('\0' + wanted) != std::string::npos;
}

// The processes that carry the mark, this one aside; zombies are ended already.
std::vector<pid_t> marked() {
    std::vector<pid_t> result;
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return result;
    while (const dirent* entry = ::readdir(proc)) {
        // Names that are not numbers, such as "self", become 0 here and are skipped.
        const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (pid <= 0 || pid == ::getpid())
            continue;
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        // The program name in parentheses may itself contain ")", so the last one counts. In "42
        // (sh) Z 1" it is at index 6 and the state at 8.
        const auto close = line.rfind(')');
        if (close == std::string::npos || close + 2 >= line.size() || line[close + 2] == 'Z')
            continue;
        if (carriesMark(pid))
            result.push_back(pid);
    }
    ::closedir(proc);
    return result;
}

int gSignalPipe[2] = {-1, -1};
std::thread gSignalThread;

} // namespace

void endDescendants() {
    if (mark().empty())
        return;
    std::vector<pid_t> left = marked();
    for (const pid_t pid : left)
        ::kill(pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!left.empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // A new scan also picks up marked processes started since the last one; they get SIGKILL
        // below if they outlast the deadline.
        left = marked();
    }
    for (const pid_t pid : left)
        ::kill(pid, SIGKILL);
}

DescendantKeeper::DescendantKeeper() {
    // The clock value tells this run from an earlier one that had the same pid.
    const std::string value =
        std::to_string(::getpid()) + '-' +
        std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
    ::setenv(kMarkName, value.c_str(), 1);
    mark() = std::string(kMarkName) + '=' + value;
    if (::pipe2(gSignalPipe, O_CLOEXEC) != 0)
        return;
    // The handler only writes the signal's number; a thread of its own ends the marked
    // processes and then this program, with the signal's own status.
    gSignalThread = std::thread([] {
        unsigned char number = 0;
        // A zero byte is the destructor's request to stop, as no signal has that number.
        if (::read(gSignalPipe[0], &number, 1) != 1 || number == 0)
            return;
        endDescendants();
        ::signal(number, SIG_DFL);
        ::raise(number);
    });
    struct sigaction action = {};
    // A handler may call only async-signal-safe functions: write is one, while the scan allocates
    // memory.
    action.sa_handler = [](int number) {
        const auto byte = static_cast<unsigned char>(number);
        [[maybe_unused]] const ssize_t written = ::write(gSignalPipe[1], &byte, 1);
    };
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    // The handlers come last, when the pipe and its reader already exist.
    for (const int number : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(number, &action, nullptr);
}

DescendantKeeper::~DescendantKeeper() {
    endDescendants();
    if (gSignalThread.joinable()) {
        const unsigned char none = 0;
        // Without this byte the thread would stay blocked in read and join would not return.
        [[maybe_unused]] const ssize_t written = ::write(gSignalPipe[1], &none, 1);
        gSignalThread.join();
    }
}

} // namespace perch::test
