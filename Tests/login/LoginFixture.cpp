/*
 * Removes the autostart folder around each login test and builds the program paths and Exec texts
 * that tests write into entries.
 */
#include "LoginFixture.h"

#include "platform/autostart/ExecLine.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace perch::test {

void LoginTest::SetUp() {
    AgentTest::SetUp();
    fs::remove_all(folder());
}

void LoginTest::TearDown() {
    // With an error code a failed removal does not throw out of the teardown.
    std::error_code ec;
    fs::remove_all(folder(), ec);
}

std::string LoginTest::quoted(const std::string& path) { return quoteExecArgument(path); }

std::string LoginTest::programIn(const std::string& bundle, const std::string& executable) {
    return bundle + "/Contents/MacOS/" + executable;
}

std::string LoginTest::agentFolder() const { return fs::path(agent()).parent_path().string(); }

} // namespace perch::test
