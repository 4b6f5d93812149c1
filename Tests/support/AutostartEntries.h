#pragma once

#include "platform/core/Value.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace perch::test {

// The user's autostart folder as a test writes and reads it; fixtures of login-item tests derive
// from this to call these unqualified.
class AutostartEntries {
public:
    // The autostart folder under the temporary XDG_CONFIG_HOME.
    static std::filesystem::path folder();
    // Writes the entry fileName, with exec as its Exec line (none when nullopt) and then the
    // further lines extraLines; makes the folder when missing.
    static void writeEntry(const std::string& fileName, const std::optional<std::string>& exec,
                           const std::string& extraLines = {});
    // The autostart folder's file names, sorted.
    static std::vector<std::string> fileNames();
    // LIAECopyLoginItems, which must succeed.
    static Array copyItems();
    // The "URL" of each login item in list order; nullopt where it has none.
    static std::vector<std::optional<std::string>> itemURLs();
    // The URL by which the list reports a bundle folder: its file URL and "/".
    static std::string bundleURL(const std::filesystem::path& bundle);
};

} // namespace perch::test
