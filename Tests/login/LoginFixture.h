#pragma once

#include "AgentFixture.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace perch::test {

// An agent test that starts and ends with no autostart folder under the temporary
// XDG_CONFIG_HOME, with helpers to write entries there and read back what is left.
class LoginTest : public AgentTest {
protected:
    void SetUp() override;
    void TearDown() override;

    static std::filesystem::path folder();
    // An entry named fileName whose Exec line is exec, or that has no Exec line.
    static void writeEntry(const std::string& fileName, const std::optional<std::string>& exec);
    // The autostart folder's file names, sorted.
    static std::vector<std::string> fileNames();
    // The "URL" of each login item in list order; nullopt where it has none.
    static std::vector<std::optional<std::string>> itemURLs();

    // A path in Exec quoting.
    static std::string quoted(const std::string& path);
    // The program path of an .app bundle folder named in the layout, and the URL by which the list
    // reports the bundle.
    static std::string programIn(const std::string& bundle, const std::string& executable);
    static std::string bundleURL(const std::string& bundle);

    // The agent's bundle path, and its reference string (its file URL and "/").
    std::string agent() const { return agentPath.toStdString(); }
    std::string reference() const { return bundleURL(agent()); }
    // The folder that holds the agent's bundle.
    std::string agentFolder() const;
};

} // namespace perch::test
