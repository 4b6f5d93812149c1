/*
 * Writes desktop entries into the user's autostart folder and reads them back in two ways: as
 * plain file names from the disk, and as login items through LIAECopyLoginItems. A test can thus
 * set up files and compare what the list makes of them.
 */
#include "AutostartEntries.h"

#include "platform/autostart/AutostartFolder.h"
#include "platform/autostart/FileURL.h"
#include "platform/autostart/LoginItemsAE.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace fs = std::filesystem;

namespace perch::test {

fs::path AutostartEntries::folder() { return autostart::userFolder(); }

void AutostartEntries::writeEntry(const std::string& fileName,
                                  const std::optional<std::string>& exec,
                                  const std::string& extraLines) {
    fs::create_directories(folder());
    std::ofstream out(folder() / fileName, std::ios::binary | std::ios::trunc);
    out << "[Desktop Entry]\nType=Application\nName=" << fileName << "\n";
    // With nullopt the line is left out, while an empty string still writes "Exec=".
    if (exec)
        out << "Exec=" << *exec << "\n";
    out << extraLines;
    // A fatal failure returns from this function only; the calling test runs on unless it checks
    // for it.
    ASSERT_TRUE(out.good()) << fileName;
}

std::vector<std::string> AutostartEntries::fileNames() {
    std::vector<std::string> names;
    // With the error code, a missing folder gives an empty list instead of an exception.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder(), ec))
        names.push_back(entry.path().filename().string());
    // Directory order is unspecified, so sorting makes comparisons stable.
    std::sort(names.begin(), names.end());
    return names;
}

Array AutostartEntries::copyItems() {
    std::optional<Array> items;
    EXPECT_EQ(LIAECopyLoginItems(items), kLIAENoErr);
    EXPECT_TRUE(items.has_value());
    return items.value_or(Array{});
}

std::vector<std::optional<std::string>> AutostartEntries::itemURLs() {
    std::vector<std::optional<std::string>> urls;
    for (const Value& item : copyItems()) {
        const Value* url = item.find("URL");
        // An item without a string URL keeps its place as nullopt, so indexes still match the
        // list.
        urls.push_back(url && url->isString() ? std::optional(*url->asString()) : std::nullopt);
    }
    return urls;
}

std::string AutostartEntries::bundleURL(const fs::path& bundle) {
    return fileURLString(bundle.string()).value_or("(no URL)") + "/";
}

} // namespace perch::test
