/*
 * Runs LIAERemove against a folder of desktop entries and checks the returned status, the files
 * left behind and the URLs still listed. A position counts in the list last handed out, not in the
 * folder as it is now, so a test takes a list with copyItems or itemURLs before it removes. The
 * list shrinks with each successful removal. The last test runs the removal in a separate probe
 * process, on a folder it cannot write to.
 */
#include "AutostartFixture.h"
#include "platform/autostart/LoginItemsAE.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>

namespace fs = std::filesystem;

namespace perch::test {
namespace {

class LoginItemsRemove : public AutostartTest {};

TEST_F(LoginItemsRemove, DeletesExactlyTheEntryAtThePosition) {
    writeEntry("a.desktop", "/opt/a");
    writeEntry("b.desktop", "/opt/b");
    // The order key 1 does not put c at position 1: the removal below takes b and leaves a and c,
    // in that order.
    writeEntry("c.desktop", "/opt/c", "X-Perch-Login-Order=1\n");
    // Not an entry, so it takes no position and is still there once the list is empty.
    writeFile(folder() / "notes.txt", "kept");
    const std::string contentOfA = readFile(folder() / "a.desktop");

    copyItems();
    EXPECT_EQ(LIAERemove(1), kLIAENoErr);
    EXPECT_EQ(fileNames(), (std::vector<std::string>{"a.desktop", "c.desktop", "notes.txt"}));
    EXPECT_EQ(itemURLs(),
              (std::vector<std::optional<std::string>>{"file:///opt/a", "file:///opt/c"}));
    EXPECT_EQ(readFile(folder() / "a.desktop"), contentOfA);

    // Those behind a removed entry move up, in the list handed out as in the folder.
    copyItems();
    // The list is a, c. Removing 0 takes a, c moves up to 0 and goes next, and the third call
    // finds an empty list. No new list is taken in between.
    EXPECT_EQ(LIAERemove(0), kLIAENoErr);
    EXPECT_EQ(LIAERemove(0), kLIAENoErr);
    EXPECT_EQ(LIAERemove(0), kLIAEParamErr);
    EXPECT_EQ(fileNames(), (std::vector<std::string>{"notes.txt"}));
}

TEST_F(LoginItemsRemove, RefusesPositionsOutsideTheList) {
    copyItems();
    EXPECT_EQ(LIAERemove(0), kLIAEParamErr);
    writeEntry("a.desktop", "/opt/a");
    writeEntry("b.desktop", "/opt/b");
    // Entries written after the list was handed out are not in it.
    EXPECT_EQ(LIAERemove(0), kLIAEParamErr);
    copyItems();
    // Two entries make 0 and 1 valid, so 2 is the first position past the end. The extremes would
    // expose a check that overflows or converts the sign.
    for (const std::int32_t index : {-1, 2, INT_MAX, INT_MIN})
        EXPECT_EQ(LIAERemove(index), kLIAEParamErr) << index;
    EXPECT_EQ(fileNames(), (std::vector<std::string>{"a.desktop", "b.desktop"}));
}

TEST_F(LoginItemsRemove, RemovesBadEntriesByPositionToo) {
    // A file that cannot be parsed still takes a position, here 0 by its name, so a user can get
    // rid of it.
    writeFile(folder() / "a-broken.desktop", "not a key file");
    writeEntry("b.desktop", "/opt/b");
    copyItems();
    EXPECT_EQ(LIAERemove(0), kLIAENoErr);
    EXPECT_EQ(fileNames(), (std::vector<std::string>{"b.desktop"}));
}

TEST_F(LoginItemsRemove, RemovesOnlyTheEntryThatWasListed) {
    writeEntry("b.desktop", "/opt/b");
    writeEntry("c.desktop", "/opt/c");
    copyItems();
    // Another program adds an entry that the folder's order puts first.
    writeEntry("a.desktop", "/opt/a");
    // Position 0 still means b from the list b, c, although a now comes first in the folder.
    EXPECT_EQ(LIAERemove(0), kLIAENoErr);
    EXPECT_EQ(fileNames(), (std::vector<std::string>{"a.desktop", "c.desktop"}));

    // Another program gives the listed name to a new file (written beside it, then renamed over
    // it): that file stays, the removal fails.
    copyItems();
    writeEntry("c-new.desktop", "/opt/other");
    // The name stays the same but now belongs to a different file, so matching by name alone would
    // delete the other program's entry.
    std::filesystem::rename(folder() / "c-new.desktop", folder() / "c.desktop");
    EXPECT_EQ(LIAERemove(1), kLIAEIOErr);
    EXPECT_EQ(LIAELastProblem(),
              "cannot remove " + folder().string() + "/c.desktop: Stale file handle");
    // Or the listed file has gone.
    std::filesystem::remove(folder() / "a.desktop");
    EXPECT_EQ(LIAERemove(0), kLIAEIOErr);
    EXPECT_EQ(LIAELastProblem(),
              "cannot remove " + folder().string() + "/a.desktop: No such file or directory");
    EXPECT_EQ(itemURLs(), (std::vector<std::optional<std::string>>{"file:///opt/other"}));
}

TEST_F(LoginItemsRemove, UnlinksALinkAndNeverItsTarget) {
    const fs::path outside = scratch() / "outside.desktop";
    const std::string text = "[Desktop Entry]\nType=Application\nName=o\nExec=/opt/outside\n";
    writeFile(outside, text);
    writeEntry("b-real.desktop", "/opt/real");
    fs::create_symlink(outside, folder() / "a-out.desktop");
    fs::create_symlink("b-real.desktop", folder() / "c-alias.desktop");

    copyItems();
    // The list is a-out, b-real, c-alias. Once a-out is gone, c-alias has moved from 2 to 1, which
    // is why the next removal uses 1.
    EXPECT_EQ(LIAERemove(0), kLIAENoErr);
    EXPECT_EQ(readFile(outside), text);
    EXPECT_EQ(LIAERemove(1), kLIAENoErr);
    EXPECT_EQ(fileNames(), (std::vector<std::string>{"b-real.desktop"}));
    EXPECT_EQ(itemURLs(), (std::vector<std::optional<std::string>>{"file:///opt/real"}));
}

TEST_F(LoginItemsRemove, LeavesTheSystemFoldersAlone) {
    const fs::path system = scratch() / "xdg";
    writeFile(system / "autostart/system.desktop",
              "[Desktop Entry]\nType=Application\nName=s\nExec=/opt/system\n");
    // XDG autostart also looks in the autostart folder below each of these directories, so
    // system.desktop is a real candidate that the list must leave out.
    setenv("XDG_CONFIG_DIRS", system.c_str(), 1);
    writeEntry("user.desktop", "/opt/user");

    EXPECT_EQ(itemURLs(), (std::vector<std::optional<std::string>>{"file:///opt/user"}));
    EXPECT_EQ(LIAERemove(0), kLIAENoErr);
    EXPECT_EQ(LIAERemove(0), kLIAEParamErr);
    EXPECT_TRUE(fs::is_regular_file(system / "autostart/system.desktop"));
}

TEST(LoginItemsRemoveProbe, FailsInAReadOnlyFolder) {
    const OpenFolder open;
    ASSERT_FALSE(open.path().empty());
    const fs::path autostartFolder = makeAutostartWithOneEntry(open.path());
    // Deleting a file needs write permission on its folder, not on the file, so taking that away
    // makes the removal fail while the entry can still be listed.
    fs::permissions(autostartFolder, fs::perms::owner_read | fs::perms::owner_exec |
                                         fs::perms::others_read | fs::perms::others_exec);

    const ProbeResult result = runProbe({"remove", "0"}, {open.path(), true, std::nullopt});
    ASSERT_TRUE(result.ran);
    EXPECT_EQ(result.status, kLIAEIOErr);
    EXPECT_TRUE(fs::is_regular_file(autostartFolder / "a.desktop"));
}

} // namespace
} // namespace perch::test
