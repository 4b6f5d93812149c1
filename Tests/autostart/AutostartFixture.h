#pragma once

#include "AutostartEntries.h"
#include "OpenFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace perch::test {

// Each test starts with no autostart folder under the temporary XDG_CONFIG_HOME and a fresh
// scratch folder for programs and bundles; both are removed afterwards.
class AutostartTest : public ::testing::Test, public AutostartEntries {
protected:
    void SetUp() override;
    void TearDown() override;

    static std::filesystem::path scratch();

    static void writeFile(const std::filesystem::path& path, const std::string& text);
    static std::string readFile(const std::filesystem::path& path);
    // A shell script that, when run, writes its own path to started().
    static std::filesystem::path makeProgram(const std::filesystem::path& path);
    static std::filesystem::path started();
    // NAME.app in parent, with Info.plist and an executable made by makeProgram.
    static std::filesystem::path makeBundle(const std::filesystem::path& parent,
                                            const std::string& name, const std::string& identifier,
                                            const std::string& executable);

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
// The autostart folder of the configuration home configHome, made with one entry, a.desktop,
// which starts /opt/a.
std::filesystem::path makeAutostartWithOneEntry(const std::filesystem::path& configHome);

} // namespace perch::test
