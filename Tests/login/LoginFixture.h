#pragma once

#include "AgentFixture.h"
#include "AutostartEntries.h"

#include <string>

namespace perch::test {

// An agent test that starts and ends with no autostart folder under the temporary
// XDG_CONFIG_HOME, with helpers to write entries there and read back what is left.
class LoginTest : public AgentTest, public AutostartEntries {
protected:
    void SetUp() override;
    void TearDown() override;

    // A path in Exec quoting.
    static std::string quoted(const std::string& path);
    // The program path of an .app bundle folder named in the layout.
    static std::string programIn(const std::string& bundle, const std::string& executable);

    // The agent's bundle path, and its reference string (its file URL and "/").
    std::string agent() const { return agentPath.toStdString(); }
    std::string reference() const { return bundleURL(agent()); }
    // The folder that holds the agent's bundle.
    std::string agentFolder() const;
};

} // namespace perch::test
