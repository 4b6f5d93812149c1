#pragma once

#include "Value.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace perch::test {

// Each test starts with no autostart folder under the temporary XDG_CONFIG_HOME and a fresh
// scratch folder for programs and bundles; both are removed afterwards.
class AutostartTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    static std::filesystem::path folder();
    static std::filesystem::path scratch();

    static void writeFile(const std::filesystem::path& path, const std::string& text);
    static std::string readFile(const std::filesystem::path& path);
    // An entry in the autostart folder with the given Exec line and further lines.
    static void writeEntry(const std::string& fileName, const std::string& exec,
                           const std::string& extraLines = {});
    // A shell script that, when run, writes its own path to started().
    static std::filesystem::path makeProgram(const std::filesystem::path& path);
    static std::filesystem::path started();
    // NAME.app in parent, with Info.plist and an executable made by makeProgram.
    static std::filesystem::path makeBundle(const std::filesystem::path& parent,
                                            const std::string& name, const std::string& identifier,
                                            const std::string& executable);

    // The autostart folder's file names, sorted.
    static std::vector<std::string> fileNames();
    // LIAECopyLoginItems, which must succeed.
    static Array copyItems();
    // The "URL" of each listed item, nullopt where it has none.
    static std::vector<std::optional<std::string>> itemURLs();
    static std::string bundleURL(const std::filesystem::path& bundle);
    static std::string fileURL(const std::filesystem::path& path);
};

// A login-items operation run by the autostart-probe program in a process of its own, for what
// cannot be set up in this one: an unprivileged user (a test run as root is not held back by
// file modes) and a file size limit.
struct ProbeResult {
    bool ran = false;
    std::int32_t status = 0;
    std::int64_t count = -1;
};
struct ProbeOptions {
    std::filesystem::path configHome;
    bool unprivileged = false;
    std::optional<std::uint64_t> fileSizeLimit;
};
ProbeResult runProbe(const std::vector<std::string>& arguments, const ProbeOptions& options);

// A folder under /tmp that an unprivileged user can enter, removed with its contents.
class OpenScratch {
public:
    OpenScratch();
    ~OpenScratch();
    OpenScratch(const OpenScratch&) = delete;
    OpenScratch& operator=(const OpenScratch&) = delete;
    const std::filesystem::path& path() const { return mPath; }

private:
    std::filesystem::path mPath;
};

} // namespace perch::test
