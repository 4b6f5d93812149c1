/*
 * Runs the login item operations against real entry files in a temporary autostart folder. A test
 * writes entries, builds a LoginItems around a function that answers the agent's bundle path,
 * calls it, and reads back the file names or the listed URLs. An entry is the agent's own when its
 * URL equals the reference string, trailing slash included, and junk when it shares just the
 * folder or just the name. The number prefixes of many file names fix the order of the list, which
 * decides what a call reaches first.
 */
#include "LogCapture.h"
#include "LoginFixture.h"

#include "login/LoginItems.h"
#include "platform/autostart/FileURL.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

using perch::test::LoginTest;
using Names = std::vector<std::string>;
using URLs = std::vector<std::optional<std::string>>;

// Marks a file immutable for its lifetime, so that no one, root included, can remove it: a
// removal that fails for real. Needs CAP_LINUX_IMMUTABLE and a file system with the flag.
class ImmutableFile {
public:
    // Failure does not throw, it leaves isSet() false; a test has to ask before it relies on the
    // flag.
    explicit ImmutableFile(const fs::path& path) : mPath(path) { mSet = setFlag(true); }
    // The flag has to come off again, or the folder could not be removed after the test. Objects
    // local to a test body are destroyed before TearDown runs, also when the test is skipped half
    // way.
    ~ImmutableFile() {
        if (mSet)
            setFlag(false);
    }
    // A copy would take the flag off when it goes, while the first object still counts on it.
    ImmutableFile(const ImmutableFile&) = delete;
    ImmutableFile& operator=(const ImmutableFile&) = delete;
    bool isSet() const { return mSet; }

private:
    // Reads the present flags, changes the one bit and writes them back, so that other flags of
    // the file are kept. Answers false if the file cannot be opened or either ioctl fails.
    bool setFlag(bool on) {
        const int fd = open(mPath.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
            done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        close(fd);
        return done;
    }

    fs::path mPath;
    bool mSet = false;
};

// Takes one entry through its whole life: not listed, added, already listed, removed.
TEST_F(LoginTest, EmptyList) {
    using Outcome = perch::login::LoginEntryOutcome;
    // The agent's path is given as a function, not as a string.
    const perch::login::LoginItems items([this] { return agentPath; });
    EXPECT_FALSE(items.checkLoginItem());
    EXPECT_FALSE(items.deleteJunkLoginItem());
    EXPECT_EQ(items.loginEntry(agentPath, false), Outcome::NotListed);
    // Asking and removing must not create the folder; the add that follows is what makes it.
    EXPECT_FALSE(fs::exists(folder()));

    EXPECT_EQ(items.loginEntry(agentPath, true), Outcome::Added);
    EXPECT_EQ(fileNames().size(), 1u);
    EXPECT_EQ(itemURLs(), URLs{reference()});
    EXPECT_TRUE(items.checkLoginItem());
    EXPECT_EQ(items.loginEntry(agentPath, true), Outcome::AlreadyListed);
    EXPECT_EQ(items.loginEntry(agentPath, false), Outcome::Removed);
    EXPECT_TRUE(fileNames().empty());
}

// An add or a removal that cannot be made says so, and the log says why.
TEST_F(LoginTest, FailuresAreReportedWithTheirReason) {
    using Outcome = perch::login::LoginEntryOutcome;
    // A file where the autostart folder should be: nothing can be listed, added or removed.
    fs::create_directories(folder().parent_path());
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the first call.
    std::ofstream(folder()) << "not a folder\n";
    const perch::login::LoginItems items([this] { return agentPath; });
    // Has to exist before the calls whose messages it is to collect.
    const perch::test::LogCapture capture("perch.login");
    EXPECT_EQ(items.loginEntry(agentPath, true), Outcome::Failed);
    EXPECT_EQ(items.loginEntry(agentPath, false), Outcome::Failed);
    // The folder is unreadable here as well, but the log line expected for this call names the
    // missing application as the reason.
    EXPECT_EQ(items.loginEntry(QStringLiteral("/no/such/Application.app"), true), Outcome::Failed);
    const QString folderText = QString::fromStdString(folder().string());
    EXPECT_TRUE(capture.lines().contains("perch.login: login item for " + agentPath +
                                         " not added: cannot read the autostart folder " +
                                         folderText + ": Not a directory"))
        << capture.lines().join(u'\n').toStdString();
    EXPECT_TRUE(capture.lines().contains("perch.login: the login items cannot be read: cannot "
                                         "read the autostart folder " +
                                         folderText + ": Not a directory"))
        << capture.lines().join(u'\n').toStdString();
    EXPECT_TRUE(capture.lines().contains("perch.login: login item of /no/such/Application.app "
                                         "not changed: the application is not found"))
        << capture.lines().join(u'\n').toStdString();
}

TEST_F(LoginTest, OwnEntryStaysAndIsNotAddedTwice) {
    writeEntry("1-own.desktop", quoted(programIn(agent(), "PerchAgent")));
    writeEntry("2-other.desktop", "/usr/bin/true");
    const perch::login::LoginItems items([this] { return agentPath; });
    EXPECT_TRUE(items.checkLoginItem());
    EXPECT_FALSE(items.deleteJunkLoginItem());
    // The add finds the agent's own entry and writes nothing, so the file names stay as they were.
    items.loginEntry(agentPath, true);
    EXPECT_EQ(fileNames(), (Names{"1-own.desktop", "2-other.desktop"}));
}

// An entry whose Exec names the agent's bundle folder itself is listed with the folder's URL
// without the trailing slash: neither the agent's own item nor junk.
TEST_F(LoginTest, MissingTrailingSlashIsNeitherMatchNorJunk) {
    writeEntry("1-folder.desktop", quoted(agent()));
    const std::string slashless = *perch::fileURLString(agent());
    // These two checks make sure of the starting point: one listed item that differs from the
    // reference string by the last slash alone.
    ASSERT_EQ(itemURLs(), URLs{slashless});
    ASSERT_EQ(slashless + "/", reference());

    const perch::login::LoginItems items([this] { return agentPath; });
    EXPECT_FALSE(items.checkLoginItem());
    EXPECT_FALSE(items.deleteJunkLoginItem());
    // Removal matches the full reference string, so the slashless entry stays.
    items.loginEntry(agentPath, false);
    EXPECT_EQ(fileNames(), Names{"1-folder.desktop"});

    // For the same reason the slashless entry does not count as listed, and the add puts a second
    // one behind it.
    items.loginEntry(agentPath, true);
    EXPECT_EQ(itemURLs(), (URLs{slashless, reference()}));
}

// Repeats the single-removal call until it answers false. Each row gives an entry and whether it
// has to go, so the table is both the input and the expected result.
TEST_F(LoginTest, StartUpLoopRemovesExactlyTheJunk) {
    struct Case {
        const char* file;
        std::optional<std::string> exec;
        bool junk;
        std::string extraLines = {};
    };
    const std::string folderOfAgent = agentFolder();
    // A copy whose program is gone, its entry with TryExec as the agent writes it.
    const std::string removedCopy =
        programIn(tree.root().toStdString() + "/Removed/PerchAgent.app", "PerchAgent");
    // Rows without a usable program belong here too: no Exec line, an opening quote that is not
    // closed, and a program that is not on the path. They are kept, even where the broken text
    // holds the agent's own path.
    const Case cases[] = {
        {"own.desktop", quoted(programIn(agent(), "PerchAgent")) + " %U", false},
        {"own-with-tryexec.desktop", quoted(programIn(agent(), "PerchAgent")), false,
         "TryExec=" + programIn(agent(), "PerchAgent") + "\n"},
        {"removed-copy.desktop", quoted(removedCopy), true, "TryExec=" + removedCopy + "\n"},
        {"copy-elsewhere.desktop",
         quoted(programIn(tree.root().toStdString() + "/Elsewhere/PerchAgent.app", "PerchAgent")),
         true},
        {"copy-one-folder-up.desktop",
         quoted(programIn(fs::path(folderOfAgent).parent_path().string() + "/PerchAgent.app",
                          "PerchAgent")),
         true},
        {"bundle-in-own-folder.desktop", quoted(programIn(folderOfAgent + "/Helper.app", "Helper")),
         true},
        {"program-in-own-folder.desktop", quoted(folderOfAgent + "/helper") + " --quiet", true},
        {"own-folder-without-slash.desktop", quoted(agent()), false},
        {"unrelated-program.desktop", "/usr/bin/true", false},
        {"unrelated-bundle.desktop", quoted(programIn("/opt/Other.app", "Other")), false},
        {"other-name-in-other-folder.desktop",
         quoted(programIn(tree.root().toStdString() + "/Elsewhere/Helper.app", "Helper")), false},
        {"no-exec.desktop", std::nullopt, false},
        {"unparsable-exec.desktop", "\"" + programIn(agent(), "PerchAgent"), false},
        {"not-on-path.desktop", "perch-no-such-program-anywhere", false},
    };
    Names kept;
    int junk = 0;
    for (const Case& c : cases) {
        writeEntry(c.file, c.exec, c.extraLines);
        if (c.junk)
            ++junk;
        else
            kept.push_back(c.file);
    }
    // The table is not in alphabetical order, while fileNames() is compared as a sorted list.
    std::sort(kept.begin(), kept.end());

    const perch::login::LoginItems items([this] { return agentPath; });
    int removals = 0;
    // The bound ends the loop if a call keeps answering true without the junk running out. With
    // the five junk rows the count stops at 6 at the latest, and the comparison below then fails
    // instead of the test hanging.
    while (items.deleteJunkLoginItem() && removals <= junk)
        ++removals;
    EXPECT_EQ(removals, junk);
    EXPECT_EQ(fileNames(), kept);
}

// Each call removes the first junk entry in list order and stops there: the copy goes, then the
// sibling, and the third call finds nothing and answers false.
TEST_F(LoginTest, OneRemovalPerCall) {
    writeEntry("1-unrelated.desktop", "/usr/bin/true");
    writeEntry("2-copy.desktop", quoted(programIn("/opt/PerchAgent.app", "PerchAgent")));
    writeEntry("3-sibling.desktop", quoted(programIn(agentFolder() + "/Helper.app", "Helper")));
    const perch::login::LoginItems items([this] { return agentPath; });
    EXPECT_TRUE(items.deleteJunkLoginItem());
    EXPECT_EQ(fileNames(), (Names{"1-unrelated.desktop", "3-sibling.desktop"}));
    EXPECT_TRUE(items.deleteJunkLoginItem());
    EXPECT_EQ(fileNames(), Names{"1-unrelated.desktop"});
    EXPECT_FALSE(items.deleteJunkLoginItem());
    EXPECT_EQ(fileNames(), Names{"1-unrelated.desktop"});
}

// No removal is called here; starting the controller has to do it. Both junk entries must be gone
// by the time startController() returns, as nothing waits for them.
TEST_F(LoginTest, ControllerStartUpRemovesJunk) {
    writeEntry("1-copy.desktop", quoted(programIn("/opt/PerchAgent.app", "PerchAgent")));
    writeEntry("2-unrelated.desktop", "/usr/bin/true");
    writeEntry("3-sibling.desktop", quoted(programIn(agentFolder() + "/Helper.app", "Helper")));
    auto controller = startController();
    // Start-up may add the agent's own entry afterwards, when it reads the settings.
    EXPECT_FALSE(fs::exists(folder() / "1-copy.desktop"));
    EXPECT_TRUE(fs::exists(folder() / "2-unrelated.desktop"));
    EXPECT_FALSE(fs::exists(folder() / "3-sibling.desktop"));
}

TEST_F(LoginTest, FailedRemovalsArePassedOver) {
    writeEntry("1-copy.desktop", quoted(programIn("/opt/PerchAgent.app", "PerchAgent")));
    writeEntry("2-sibling.desktop", quoted(programIn(agentFolder() + "/Helper.app", "Helper")));
    writeEntry("3-own.desktop", quoted(programIn(agent(), "PerchAgent")));
    writeEntry("4-own.desktop", quoted(programIn(agent(), "PerchAgent")) + " %F");
    writeEntry("5-unrelated.desktop", "/usr/bin/true");
    // One entry of each kind is stuck, each ahead of a removable one of its kind, so both removals
    // have to get past a failure.
    const ImmutableFile stuckJunk(folder() / "1-copy.desktop");
    const ImmutableFile stuckOwn(folder() / "3-own.desktop");
    if (!stuckJunk.isSet() || !stuckOwn.isSet())
        GTEST_SKIP() << "files cannot be made immutable here (needs CAP_LINUX_IMMUTABLE)";

    const perch::login::LoginItems items([this] { return agentPath; });
    // The first junk entry cannot go; the second goes in the same call.
    EXPECT_TRUE(items.deleteJunkLoginItem());
    // Now the stuck entry is the only junk left. False is the answer that ends the start-up loop;
    // true would make it try the same entry again and again.
    EXPECT_FALSE(items.deleteJunkLoginItem());
    EXPECT_EQ(fileNames(),
              (Names{"1-copy.desktop", "3-own.desktop", "4-own.desktop", "5-unrelated.desktop"}));

    // A failed removal does not count: the next own entry is addressed at its own position. The
    // removal as a whole reports the failure.
    EXPECT_EQ(items.loginEntry(agentPath, false), perch::login::LoginEntryOutcome::Failed);
    EXPECT_EQ(fileNames(), (Names{"1-copy.desktop", "3-own.desktop", "5-unrelated.desktop"}));
}

// The two own entries stand next to each other on purpose: once 3-own at position 2 is gone, 4-own
// moves from 3 to 2, and the removal has to follow that shift.
TEST_F(LoginTest, RemovalTakesEveryOwnEntryAndNothingElse) {
    writeEntry("1-no-url.desktop", std::nullopt);
    writeEntry("2-copy.desktop", quoted(programIn("/opt/PerchAgent.app", "PerchAgent")));
    writeEntry("3-own.desktop", quoted(programIn(agent(), "PerchAgent")));
    writeEntry("4-own.desktop", quoted(programIn(agent(), "PerchAgent")) + " %U");
    writeEntry("5-unrelated.desktop", "/usr/bin/true");
    writeEntry("6-own-without-slash.desktop", quoted(agent()));
    // The entry without Exec has no URL but still takes position 0, which puts the own entries at
    // 2 and 3.
    ASSERT_EQ(itemURLs()[2], reference());
    ASSERT_EQ(itemURLs()[3], reference());

    const perch::login::LoginItems items([this] { return agentPath; });
    items.loginEntry(agentPath, false);
    EXPECT_EQ(fileNames(), (Names{"1-no-url.desktop", "2-copy.desktop", "5-unrelated.desktop",
                                  "6-own-without-slash.desktop"}));
    // 6-own-without-slash is still there, but its URL lacks the slash and does not count as the
    // agent's own.
    EXPECT_FALSE(items.checkLoginItem());
}

// The add puts in what the first argument names, but only while the agent's own entry is missing.
TEST_F(LoginTest, AddNamesTheApplicationAndTestsTheAgentsOwnEntry) {
    const QString other = tree.makeMainApp(QStringLiteral("Elsewhere/Other.app"));
    const fs::path applications = fs::path(perch::test::homeDir().toStdString()) / "Applications";
    const QString named = tree.makeMainApp(QStringLiteral("Named.app"));
    fs::create_directories(applications);
    // The bundle is reached through a symbolic link, so finding an application by name has to
    // accept a linked folder.
    fs::create_directory_symlink(named.toStdString(), applications / "Named.app");

    struct Case {
        const char* name;
        bool agentListed;
        QString application;
        std::optional<std::string> added;
    };
    // In the second row the other application is not listed itself, yet nothing is added, because
    // the test is for the agent's entry. An added entry is expected with the URL of the
    // application named, not that of the agent.
    const Case cases[] = {
        {"a path, agent not listed", false, other, bundleURL(other.toStdString())},
        {"a path, agent listed", true, other, std::nullopt},
        {"a name found in ~/Applications", false, QStringLiteral("Named"),
         bundleURL((applications / "Named.app").string())},
        {"a name found nowhere", false, QStringLiteral("NoSuchApplication"), std::nullopt},
        {"a path where nothing stands", false, tree.root() + QStringLiteral("/Gone.app"),
         std::nullopt},
        {"an empty name", false, QString(), std::nullopt},
    };
    const perch::login::LoginItems items([this] { return agentPath; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder());
        if (c.agentListed)
            writeEntry("own.desktop", quoted(programIn(agent(), "PerchAgent")));
        const URLs before = itemURLs();
        items.loginEntry(c.application, true);
        // A new entry is expected at the end of the list, after what was there before; without one
        // the list must be unchanged.
        URLs expected = before;
        if (c.added)
            expected.push_back(c.added);
        EXPECT_EQ(itemURLs(), expected);
    }
    // This folder lies outside the autostart folder that the teardown removes. Removing it takes
    // the link away but not the staged bundle it points to.
    fs::remove_all(applications);
}

// Without a readable list, or without a bundle to form the reference string from, each operation
// has to leave the disk as it found it.
TEST_F(LoginTest, NoReferenceOrNoListChangesNothing) {
    struct Case {
        const char* name;
        bool folderIsFile;
        bool withoutMainBundle;
    };
    const Case cases[] = {
        {"the autostart folder is a file", true, false},
        {"the agent has no bundle", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes a plain file as well as a folder, so what one case leaves does not reach the
        // next.
        fs::remove_all(folder());
        if (c.folderIsFile) {
            std::ofstream(folder()) << "not a folder";
        } else {
            writeEntry("1-copy.desktop", quoted(programIn("/opt/PerchAgent.app", "PerchAgent")));
            writeEntry("2-own.desktop", quoted(programIn(agent(), "PerchAgent")));
        }
        // Nothing is staged at Missing.app, so the path leads to no bundle. The two entries
        // written above would be junk and own for the real agent, and both must stay.
        const QString own =
            c.withoutMainBundle ? tree.root() + QStringLiteral("/Missing.app") : agentPath;
        // File names are read only if the folder is one; in the other case the check below is that
        // the file still stands in its place.
        const auto before = fs::is_directory(folder()) ? fileNames() : Names{};

        const perch::login::LoginItems items([own] { return own; });
        EXPECT_FALSE(items.checkLoginItem());
        EXPECT_FALSE(items.deleteJunkLoginItem());
        items.loginEntry(own, false);
        items.loginEntry(own, true);
        if (c.folderIsFile)
            EXPECT_TRUE(fs::is_regular_file(folder()));
        else
            EXPECT_EQ(fileNames(), before);
    }
}

} // namespace
