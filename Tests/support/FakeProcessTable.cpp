/*
 * Hands out made-up process ids and answers lookups by a linear search through the entries added.
 */
#include "FakeProcessTable.h"

namespace perch::test {
namespace {

// Above /proc/sys/kernel/pid_max's ceiling (2^22), so never a real process.
constexpr pid_t kFirstFakePid = 1 << 23;

} // namespace

pid_t FakeProcessTable::add(std::optional<ProcessManager::Information> information,
                            uid_t realUserId) {
    // Entries are never removed, so the count gives unique ids: first 8388608, then 8388609.
    const pid_t pid = kFirstFakePid + static_cast<pid_t>(mEntries.size());
    mEntries.push_back(Entry{pid, realUserId, std::move(information)});
    return pid;
}

std::vector<std::pair<pid_t, uid_t>> FakeProcessTable::entries() const {
    std::vector<std::pair<pid_t, uid_t>> entries;
    for (const Entry& entry : mEntries)
        entries.emplace_back(entry.pid, entry.realUserId);
    return entries;
}

std::optional<ProcessManager::Information> FakeProcessTable::information(pid_t pid) const {
    for (const Entry& entry : mEntries)
        if (entry.pid == pid)
            return entry.information;
    // An unknown pid gets the same answer as an entry added without information, which entries()
    // still lists.
    return std::nullopt;
}

} // namespace perch::test
