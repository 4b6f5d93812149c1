/*
 * Checks the conversion between paths and file URLs, and the FSRef made from either. The
 * conversion works on text alone and needs no file to exist, while FSRef does, so its tests build
 * real programs and bundles through the fixture.
 */
#include "platform/autostart/FileURL.h"
#include "AutostartFixture.h"
#include "platform/autostart/FSRef.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace perch::test {
namespace {

struct URLCase {
    std::string path;
    std::optional<std::string> url;
};

TEST(FileURL, FormsOneURLPerPath) {
    // Repeated slashes, single dots and a trailing slash are dropped, so /a//b/./c/ and /a/b/c
    // share one URL. The .. stays, since removing it could name another file when a is a symbolic
    // link. Bytes that are not UTF-8 are escaped one by one, ff as %FF.
    const std::vector<URLCase> cases = {
        {"/usr/bin/env", "file:///usr/bin/env"},
        {"/", "file:///"},
        {"/Apps/Perch Agent.app", "file:///Apps/Perch%20Agent.app"},
        {"/a//b/./c/", "file:///a/b/c"},
        {"/a/../b", "file:///a/../b"},
        {"/x/100%/y", "file:///x/100%25/y"},
        {"/x/\"q\"#?", "file:///x/%22q%22%23%3F"},
        {"/x/caf\xc3\xa9", "file:///x/caf%C3%A9"},
        {"/x/\xff\xfe", "file:///x/%FF%FE"},
        {"relative/path", std::nullopt},
        {"", std::nullopt},
        {std::string("/x\0y", 4), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fileURLString(c.path), c.url) << c.path;
}

TEST(FileURL, PathComesBackFromItsURL) {
    for (const std::string path : {"/Apps/Perch Agent.app", "/x/100%/\"q\" $`\\", "/x/\xff"}) {
        const auto url = fileURLString(path);
        ASSERT_TRUE(url) << path;
        EXPECT_EQ(pathFromFileURL(*url), path);
    }
    // A URL that names another host or another scheme has no local path.
    EXPECT_EQ(pathFromFileURL("file://otherhost/x"), std::nullopt);
    EXPECT_EQ(pathFromFileURL("https://example.org/x"), std::nullopt);
    EXPECT_EQ(pathFromFileURL("not a url"), std::nullopt);
}

class FSRefTest : public AutostartTest {};

TEST_F(FSRefTest, StandsOnlyForWhatExists) {
    const fs::path file = makeProgram(scratch() / "my tool");
    // The doubled slash and the dot are gone from the path the reference reports, so it compares
    // equal to the plain one.
    const auto ref = FSRef::fromPath(scratch().string() + "//./my tool");
    ASSERT_TRUE(ref);
    EXPECT_EQ(ref->path(), file.string());

    const fs::path bundle = makeBundle(scratch(), "Perch", "org.perch.agent", "PerchAgent");
    const auto fromURL = FSRef::fromFileURL(bundleURL(bundle));
    ASSERT_TRUE(fromURL);
    EXPECT_EQ(fromURL->path(), bundle.string());

    // The link itself exists but its target does not, so it counts as missing.
    fs::create_symlink(scratch() / "nothing", scratch() / "dangling");
    for (const std::string& path : std::vector<std::string>{
             (scratch() / "missing").string(), (scratch() / "dangling").string(), "my tool", ""})
        EXPECT_FALSE(FSRef::fromPath(path)) << path;
    EXPECT_FALSE(FSRef::fromFileURL(fileURL(scratch() / "missing")));
    EXPECT_FALSE(FSRef::fromFileURL("https://example.org/"));
}

} // namespace
} // namespace perch::test
