#pragma once

#include "platform/autostart/LoginItem.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace perch {

// Desktop entries as login items, read and written with GKeyFile (group "Desktop Entry").

// The key that orders the list: a whole number from 1 to kMaxLoginOrder, written by the add.
inline constexpr const char* kLoginOrderKey = "X-Perch-Login-Order";
inline constexpr std::int64_t kMaxLoginOrder = INT32_MAX;

// What the login-items list takes from one desktop entry.
struct LoginEntry {
    // itemURLForProgram of the program its Exec line starts; none when Exec is missing, cannot
    // be split or names nothing.
    std::optional<std::string> url;
    // The Hidden key; false when missing or not a boolean.
    bool hidden = false;
    // The order key; 0 when missing, not a number or out of range.
    std::int64_t order = 0;
};

// A text that is no key file reads as an entry without URL, not hidden, of order 0.
LoginEntry parseLoginEntry(std::string_view text);

// The text of an entry that starts launch's program at login, with the keys that make desktops
// wait for the tray, and TryExec naming the program so that desktops ignore the entry once the
// program is gone. nullopt when the program's path is not UTF-8 or holds control characters:
// no valid entry can name it.
std::optional<std::string> composeLoginEntry(const ItemLaunch& launch, bool hidden,
                                             std::int64_t order);

} // namespace perch
