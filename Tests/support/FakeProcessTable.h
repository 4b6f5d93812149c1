#pragma once

#include "platform/system/ProcessManager.h"

#include <unistd.h>

#include <optional>
#include <utility>
#include <vector>

namespace perch::test {

// A process table of made-up entries, for what cannot be made for real: a process of a bundle
// whose information lacks the executable, another user's process. Its ids lie above the kernel's
// pid range.
class FakeProcessTable : public ProcessManager::Table {
public:
    // Adds a process of realUserId; answers its id.
    pid_t add(std::optional<ProcessManager::Information> information,
              uid_t realUserId = ::getuid());

    std::vector<std::pair<pid_t, uid_t>> entries() const override;
    std::optional<ProcessManager::Information> information(pid_t pid) const override;

private:
    struct Entry {
        pid_t pid;
        uid_t realUserId;
        std::optional<ProcessManager::Information> information;
    };
    std::vector<Entry> mEntries;
};

} // namespace perch::test
