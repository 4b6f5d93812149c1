/*
 * Checks both directions of an Exec line: execProgram takes the program out of one, and
 * quoteExecArgument writes a path so that execProgram returns it unchanged. resolveProgram then
 * turns a program's name into a path through PATH, which needs real files and therefore the
 * fixture.
 */
#include "platform/autostart/ExecLine.h"
#include "AutostartFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace fs = std::filesystem;

namespace perch::test {
namespace {

struct ExecCase {
    std::string exec;
    std::optional<std::string> program;
};

TEST(ExecLine, FindsTheProgramAnExecLineStarts) {
    // Field codes such as %U are dropped and %% becomes a single percent sign. For env the answer
    // is env itself, not the tool it would start. The explicit length 8 keeps the zero byte inside
    // the string, which a plain literal would end at.
    const std::vector<ExecCase> cases = {
        {"/usr/bin/tool --flag", "/usr/bin/tool"},
        {"tool %U", "tool"},
        {"%U %i tool %f", "tool"},
        {"\"/opt/my tools/run\" %f", "/opt/my tools/run"},
        {"'/opt/single quoted/run'", "/opt/single quoted/run"},
        {"\"/opt/\\\"q\\\" \\$x \\`b\\` \\\\/run\"", "/opt/\"q\" $x `b` \\/run"},
        {"/opt/100%%/run", "/opt/100%/run"},
        {"/opt/run%k", "/opt/run"},
        {"env FOO=1 tool", "env"},
        {"\"/opt/unterminated", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"%U %f", std::nullopt},
        {"\"\" tool", std::nullopt},
        {std::string("/opt/a\0b", 8), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(execProgram(c.exec), c.program) << c.exec;
}

TEST(ExecLine, QuotesSoThatTheArgumentReadsBackUnchanged) {
    EXPECT_EQ(quoteExecArgument("/a \"b\"$c`d`\\e%f"), "\"/a \\\"b\\\"\\$c\\`d\\`\\\\e%%f\"");
    // The added %U checks that the quoted argument ends where it should, with nothing of the rest
    // read into the path.
    for (const std::string path :
         {"/plain", "/with space/x", "/it's \"quoted\"", "/$HOME/`id`/x", "/back\\slash\\",
          "/100%/%f %U", "/#;&|<>(){}*?~!=", "/new\nline", "/caf\xc3\xa9"})
        EXPECT_EQ(execProgram(quoteExecArgument(path) + " %U"), path) << path;
}

class ResolveProgramTest : public AutostartTest {};

TEST_F(ResolveProgramTest, SearchesBareNamesOnPath) {
    const fs::path bin = scratch() / "bin";
    const fs::path tool = makeProgram(bin / "perch-test-tool");
    writeFile(bin / "perch-not-executable", "data");
    // The search must get past a directory that does not exist.
    setenv("PATH", ("/nonexistent:" + bin.string() + ":/usr/bin").c_str(), 1);

    EXPECT_EQ(resolveProgram("perch-test-tool"), tool.string());
    EXPECT_EQ(resolveProgram("/opt/absent/tool"), "/opt/absent/tool");
    // An absolute path is returned above even with nothing there, but bin/tool has a slash without
    // being absolute and gets no result.
    for (const std::string word : {"perch-not-executable", "perch-no-such-tool", "bin/tool", ""})
        EXPECT_EQ(resolveProgram(word), std::nullopt) << word;
}

} // namespace
} // namespace perch::test
