/*
 * Checks what the login-items list reports for a given autostart folder: which files count as
 * items, in what order, with what URL and hidden flag, and when reading the whole list fails.
 * Tests write entries into the folder and compare them with what comes back through
 * LIAECopyLoginItems. A bad entry is still listed, without a URL, whereas a folder that cannot be
 * read fails the call and leaves no list. The last test uses the probe process, since file modes
 * do not hold back root.
 */
#include "AutostartFixture.h"
#include "TestSupport.h"
#include "platform/autostart/AutostartFolder.h"
#include "platform/autostart/LoginItemsAE.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>

namespace fs = std::filesystem;

namespace perch::test {
namespace {

class LoginItemsList : public AutostartTest {};

TEST_F(LoginItemsList, MissingFolderIsAnEmptyList) {
    // Starts without a value, so the check below shows that success sets a list even when it is
    // empty.
    std::optional<Array> items;
    EXPECT_EQ(LIAECopyLoginItems(items), kLIAENoErr);
    ASSERT_TRUE(items);
    EXPECT_TRUE(items->empty());
}

TEST_F(LoginItemsList, FolderFollowsXdgConfigHome) {
    const std::string home = homeDir().toStdString();
    EXPECT_EQ(autostart::userFolder(), home + "/.config/autostart");
    // An empty or relative value counts as unset, and the folder falls back to .config in the home
    // directory.
    for (const char* unusable : {"", "relative/config"}) {
        setenv("XDG_CONFIG_HOME", unusable, 1);
        EXPECT_EQ(autostart::userFolder(), home + "/.config/autostart") << unusable;
    }
    setenv("XDG_CONFIG_HOME", "/elsewhere", 1);
    EXPECT_EQ(autostart::userFolder(), "/elsewhere/autostart");
    // The variable belongs to the whole process and TearDown does not restore it, so the test puts
    // the home's .config back itself.
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
}

struct URLCase {
    std::string exec;
    std::optional<std::string> url;
};

TEST_F(LoginItemsList, ReportsWhatEachEntryStarts) {
    const fs::path bin = scratch() / "bin";
    const fs::path tool = makeProgram(bin / "perch-test-tool");
    setenv("PATH", (bin.string() + ":/usr/bin:/bin").c_str(), 1);

    // A program directly in Contents/MacOS of a folder ending in .app is reported as the bundle,
    // with a trailing slash. A path with .. in it, a helper in Resources and a folder without .app
    // are reported as the program itself.
    const std::vector<URLCase> cases = {
        {"/opt/tool/run --flag", "file:///opt/tool/run"},
        {"perch-test-tool %U", fileURL(tool)},
        {"perch-no-such-tool", std::nullopt},
        {"\"/Apps/Perch Agent.app/Contents/MacOS/PerchAgent\" %u",
         "file:///Apps/Perch%20Agent.app/"},
        {"/Apps/A.app/Contents/MacOS/../MacOS/a", "file:///Apps/A.app/Contents/MacOS/../MacOS/a"},
        {"/Apps/A.app/Contents/Resources/helper", "file:///Apps/A.app/Contents/Resources/helper"},
        {"/opt/NoBundle/Contents/MacOS/x", "file:///opt/NoBundle/Contents/MacOS/x"},
        {"%i \"/opt/my tools/run\" %F", "file:///opt/my%20tools/run"},
        {"\"/opt/unterminated", std::nullopt},
        {"", std::nullopt},
        {"bin/relative", std::nullopt},
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
        writeEntry("entry" + std::to_string(10 + i) + ".desktop", cases[i].exec);

    const auto urls = itemURLs();
    // The sizes must match before indexing, which also shows that entries without a URL are not
    // left out.
    ASSERT_EQ(urls.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(urls[i], cases[i].url) << cases[i].exec;
}

TEST_F(LoginItemsList, ReadsHiddenFlag) {
    writeEntry("a.desktop", "/opt/a", "Hidden=true\n");
    writeEntry("b.desktop", "/opt/b", "Hidden=false\n");
    writeEntry("c.desktop", "/opt/c");
    writeEntry("d.desktop", "/opt/d", "Hidden=perhaps\n");
    std::vector<bool> hidden;
    for (const Value& item : copyItems()) {
        const Value* flag = item.find("Hidden");
        // The flag must be present as a boolean even for the entry that has no Hidden key; a value
        // such as perhaps reads as false.
        ASSERT_TRUE(flag && flag->asBoolean());
        hidden.push_back(*flag->asBoolean());
    }
    EXPECT_EQ(hidden, (std::vector<bool>{true, false, false, false}));
}

TEST_F(LoginItemsList, OrdersByOrderKeyThenByName) {
    // abc, -3 and 99999999999 are not usable orders, so these entries join those without a key:
    // they come first, sorted by name. Then follow 2, 5, 7, 7 and 9, with the two sevens sorted by
    // name.
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"zeta", ""},       {"alpha", ""},
        {"mid", "5"},       {"late", "9"},
        {"early", "2"},     {"tie-b", "7"},
        {"tie-a", "7"},     {"word", "abc"},
        {"negative", "-3"}, {"toolarge", "99999999999"},
    };
    for (const auto& [name, order] : entries)
        writeEntry(name + ".desktop", "/opt/" + name,
                   order.empty() ? "" : "X-Perch-Login-Order=" + order + "\n");

    std::vector<std::optional<std::string>> expected;
    for (const char* name : {"alpha", "negative", "toolarge", "word", "zeta", "early", "mid",
                             "tie-a", "tie-b", "late"})
        expected.push_back("file:///opt/" + std::string(name));
    EXPECT_EQ(itemURLs(), expected);
    // A second reading must give the same list, so reading may not change the order.
    EXPECT_EQ(itemURLs(), expected);
}

TEST_F(LoginItemsList, CountsOnlyDesktopFilesAndLinksToThem) {
    const fs::path outside = scratch() / "outside.desktop";
    writeFile(outside, "[Desktop Entry]\nType=Application\nName=o\nExec=/opt/outside\n");
    writeEntry("plain.desktop", "/opt/plain");
    fs::create_symlink(outside, folder() / "linked.desktop");
    // A link to an entry in the same folder is an item of its own, so /opt/plain appears twice,
    // once for alias and once for plain.
    fs::create_symlink("plain.desktop", folder() / "alias.desktop");
    fs::create_symlink(scratch() / "nothing", folder() / "dangling.desktop");
    fs::create_directories(folder() / "folder.desktop");
    fs::create_symlink(scratch(), folder() / "folderlink.desktop");
    // An ordinary open of a pipe for reading blocks until a writer comes, so a list that tried to
    // read this one could hang.
    ASSERT_EQ(mkfifo((folder() / "pipe.desktop").c_str(), 0600), 0);
    writeFile(folder() / "notes.txt", "[Desktop Entry]\nExec=/opt/notes\n");
    writeFile(folder() / ".desktop", "[Desktop Entry]\nExec=/opt/bare\n");
    writeFile(folder() / "backup.desktop~", "[Desktop Entry]\nExec=/opt/backup\n");

    EXPECT_EQ(itemURLs(), (std::vector<std::optional<std::string>>{
                              "file:///opt/plain", "file:///opt/outside", "file:///opt/plain"}));
}

TEST_F(LoginItemsList, ListsBadEntriesWithoutURL) {
    const std::string valid = "[Desktop Entry]\nType=Application\nName=x\nExec=/opt/good\n";
    const std::vector<std::pair<std::string, std::string>> bad = {
        {"empty", ""},
        {"garbage", std::string("\x00\x01\xff\xfe garbage", 12)},
        {"notkeyfile", "hello world\n"},
        {"othergroup", "[Other Group]\nExec=/opt/other\n"},
        {"noexec", "[Desktop Entry]\nType=Application\nName=x\n"},
        {"badutf8", "[Desktop Entry]\nType=Application\nName=x\nExec=/opt/\xff\xfe\n"},
        {"huge", valid + "X-Padding=" + std::string(autostart::kMaxEntrySize, 'p') + "\n"},
    };
    for (const auto& [name, text] : bad)
        writeFile(folder() / (name + ".desktop"), text);
    // The byte ff in the name is not UTF-8, yet the entry must be listed with its URL. The name
    // sorts last, so the loop below stops one short of it.
    writeFile(folder() / "zz-good-\xff.desktop", valid);

    const auto urls = itemURLs();
    ASSERT_EQ(urls.size(), bad.size() + 1);
    for (std::size_t i = 0; i + 1 < urls.size(); ++i)
        EXPECT_EQ(urls[i], std::nullopt) << i;
    EXPECT_EQ(urls.back(), "file:///opt/good");
}

TEST_F(LoginItemsList, FailsWhenTheFolderCannotBeRead) {
    writeFile(folder(), "a file where the folder should be");
    // Starts with a list, to show that a failed call takes it away.
    std::optional<Array> items = Array{};
    EXPECT_NE(LIAECopyLoginItems(items), kLIAENoErr);
    EXPECT_FALSE(items);

    fs::remove(folder());
    // The loop runs up to and including kMaxEntries, which makes one file more than that number.
    // The call then fails as a whole instead of returning a shortened list.
    for (std::size_t i = 0; i <= autostart::kMaxEntries; ++i)
        writeFile(folder() / ("e" + std::to_string(i) + ".desktop"), "");
    EXPECT_NE(LIAECopyLoginItems(items), kLIAENoErr);
    EXPECT_FALSE(items);
}

TEST(LoginItemsListProbe, FailsForAnUnreadableFolder) {
    const OpenFolder open;
    ASSERT_FALSE(open.path().empty());
    const fs::path autostartFolder = makeAutostartWithOneEntry(open.path());
    const ProbeOptions asUser{open.path(), true, std::nullopt};

    // The same user can read the folder at first, so the later failure comes from the changed mode
    // and not from a path the probe cannot reach.
    const ProbeResult readable = runProbe({"copy"}, asUser);
    ASSERT_TRUE(readable.ran);
    EXPECT_EQ(readable.status, kLIAENoErr);
    EXPECT_EQ(readable.count, 1);

    // Mode 0303 lets the folder be entered and written but not listed.
    fs::permissions(autostartFolder, fs::perms::owner_write | fs::perms::owner_exec |
                                         fs::perms::others_write | fs::perms::others_exec);
    const ProbeResult unreadable = runProbe({"copy"}, asUser);
    ASSERT_TRUE(unreadable.ran);
    EXPECT_NE(unreadable.status, kLIAENoErr);
    // The probe prints -1 when the call left it no list, so an unreadable folder is not mistaken
    // for an empty one with count 0.
    EXPECT_EQ(unreadable.count, -1);
}

} // namespace
} // namespace perch::test
