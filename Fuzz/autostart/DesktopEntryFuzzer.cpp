// Desktop entries as the login-items list reads them. Any text must read as an entry (or as one
// without URL) with no crash and no unbounded work; and an entry as the add writes it, for a
// program path taken from the input, must read back with the program's URL, hidden flag and order.
#include "platform/autostart/AutostartFolder.h"
#include "platform/autostart/DesktopEntry.h"
#include "platform/autostart/LoginItem.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

void require(bool condition) {
    if (!condition)
        __builtin_trap();
}

bool isFileURL(const std::string& url) { return url.starts_with("file:///"); }

void checkReadBack(std::string_view input) {
    const std::string program = "/" + std::string(input.substr(0, input.find('\n')));
    const bool hidden = input.size() % 2 == 1;
    const std::int64_t order = 1 + static_cast<std::int64_t>(input.size()) % perch::kMaxLoginOrder;
    const perch::ItemLaunch launch{"Item", program, "item"};
    const auto text = perch::composeLoginEntry(launch, hidden, order);
    if (!text)
        return; // not UTF-8, or control characters: no valid entry can name it
    const perch::LoginEntry entry = perch::parseLoginEntry(*text);
    require(entry.url == perch::itemURLForProgram(program));
    require(entry.hidden == hidden);
    require(entry.order == order);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The list reads no entry longer than this.
    if (size > perch::autostart::kMaxEntrySize)
        return 0;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const perch::LoginEntry entry = perch::parseLoginEntry(input);
    require(!entry.url || isFileURL(*entry.url));
    require(entry.order >= 0 && entry.order <= perch::kMaxLoginOrder);
    checkReadBack(input);
    return 0;
}
