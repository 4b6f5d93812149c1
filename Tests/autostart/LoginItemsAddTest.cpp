// GIO first: its headers use the word "signals", which Qt's headers define as a macro.
#include <gio/gdesktopappinfo.h>

#include "AutostartFixture.h"
#include "TestSupport.h"
#include "platform/autostart/DesktopEntry.h"
#include "platform/autostart/LoginItemsAE.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace perch::test {
namespace {

// Adds items through LIAEAddRefAtEnd and has the written entries judged by readers other than the
// library under test: desktop-file-validate, GLib's key file parser and GIO's launcher.
class LoginItemsAdd : public AutostartTest {
protected:
    // The check on the reference matters where a refusal is expected: an item that was not there
    // would also end in kLIAEParamErr, and this makes that case fail the test.
    static std::int32_t add(const fs::path& item, bool hidden = false) {
        const auto ref = FSRef::fromPath(item.string());
        EXPECT_TRUE(ref) << item;
        return ref ? LIAEAddRefAtEnd(*ref, hidden) : kLIAEParamErr;
    }

    // desktop-file-validate's verdict: empty when the entry is valid, else its complaint.
    static std::string validationErrors(const fs::path& entry) {
        QProcess validator;
        validator.setProcessChannelMode(QProcess::MergedChannels);
        validator.start("desktop-file-validate", {QString::fromStdString(entry.string())});
        // This also covers a validator that cannot be started. The text keeps a missing tool from
        // passing as an empty, valid verdict.
        if (!validator.waitForFinished(60000))
            return "desktop-file-validate did not run";
        const std::string output = validator.readAll().toStdString();
        // A rejection without output still needs a text, since callers compare with the empty
        // string. Warnings on a zero exit are returned too and fail the same comparison.
        if (validator.exitCode() != 0)
            return output.empty() ? "rejected" : output;
        return output;
    }

    static std::string keyOf(const fs::path& entry, const char* key) {
        g_autoptr(GKeyFile) file = g_key_file_new();
        if (!g_key_file_load_from_file(file, entry.c_str(), G_KEY_FILE_NONE, nullptr))
            return "(unreadable)";
        // Reads the raw value with its escapes and doubled percent signs left in, so tests compare
        // what the file holds.
        g_autofree char* value = g_key_file_get_value(file, G_KEY_FILE_DESKTOP_GROUP, key, nullptr);
        return value ? value : "(missing)";
    }

    // Starts the entry the way a desktop's autostart does, through GIO's desktop entry launcher.
    static bool launches(const fs::path& entry, const fs::path& expectedProgram) {
        // Removes the report of an earlier launch, which could otherwise pass for this one.
        fs::remove(started());
        g_autoptr(GDesktopAppInfo) info = g_desktop_app_info_new_from_filename(entry.c_str());
        if (!info || !g_app_info_launch(G_APP_INFO(info), nullptr, nullptr, nullptr))
            return false;
        // The launch returns before the program has finished, and the shell creates the file
        // before printf fills it, so the wait is for content and not just for the file. After a
        // timeout the comparison below gives false.
        waitFor([] { return fs::exists(started()) && !readFile(started()).empty(); }, 20000);
        return readFile(started()) == expectedProgram.string() + "\n";
    }
};

TEST_F(LoginItemsAdd, WritesAValidEntryThatStartsTheBundleAndComesLast) {
    // Neither file name decides the place of the new entry: zz-other has no order and comes first,
    // aa-keyed has 41, so the new one gets 42 and comes last.
    writeEntry("zz-other.desktop", "/opt/other");
    writeEntry("aa-keyed.desktop", "/opt/keyed", "X-Perch-Login-Order=41\n");
    const fs::path bundle =
        makeBundle(scratch() / "Applications", "Perch Agent", "org.perch.agent", "PerchAgent");

    ASSERT_EQ(add(bundle), kLIAENoErr);

    const fs::path entry = folder() / "org.perch.agent.desktop";
    ASSERT_TRUE(fs::is_regular_file(entry));
    EXPECT_EQ(validationErrors(entry), "");
    EXPECT_EQ(itemURLs(), (std::vector<std::optional<std::string>>{
                              "file:///opt/other", "file:///opt/keyed", bundleURL(bundle)}));
    const std::vector<std::pair<const char*, std::string>> keys = {
        {"Type", "Application"},      {"Name", "Perch Agent"},
        {"Hidden", "false"},          {"X-GNOME-Autostart-enabled", "true"},
        {"X-LXQt-Need-Tray", "true"}, {"X-GNOME-Autostart-Delay", "2"},
        {kLoginOrderKey, "42"},       {"TryExec", (bundle / "Contents/MacOS/PerchAgent").string()},
    };
    for (const auto& [key, value] : keys)
        EXPECT_EQ(keyOf(entry, key), value) << key;
    // The checks above read the entry; this one shows that it really starts the bundle's
    // executable.
    EXPECT_TRUE(launches(entry, bundle / "Contents/MacOS/PerchAgent"));
}

// Once the program is gone (the package that held it removed), GIO's reading of the entry, which
// desktops start their autostart entries through, passes it over; the login-items list still
// reports it, so the agent still knows it as its own or as junk.
TEST_F(LoginItemsAdd, EntryIsInertOnceTheProgramIsGone) {
    // The backslash in the folder name has to be escaped in the entry for GIO to read back the
    // real path, which the TryExec check below compares.
    const fs::path bundle =
        makeBundle(scratch() / "Vendor \\ Apps", "Perch Agent", "org.perch.agent", "PerchAgent");
    const fs::path program = bundle / "Contents/MacOS/PerchAgent";
    ASSERT_EQ(add(bundle), kLIAENoErr);
    const fs::path entry = folder() / "org.perch.agent.desktop";
    {
        // GIO loads the entry while the program exists, so the null further down comes from
        // removing the program and not from a malformed entry.
        g_autoptr(GDesktopAppInfo) info = g_desktop_app_info_new_from_filename(entry.c_str());
        ASSERT_TRUE(info);
        g_autofree char* tryExec = g_desktop_app_info_get_string(info, "TryExec");
        EXPECT_EQ(std::string(tryExec ? tryExec : "(missing)"), program.string());
    }

    ASSERT_TRUE(fs::remove(program));

    // GIO gives no app info for an entry whose TryExec program cannot be found.
    g_autoptr(GDesktopAppInfo) gone = g_desktop_app_info_new_from_filename(entry.c_str());
    EXPECT_FALSE(gone);
    EXPECT_EQ(itemURLs(), (std::vector<std::optional<std::string>>{bundleURL(bundle)}));
}

TEST_F(LoginItemsAdd, EachAddComesAfterTheOnesBefore) {
    const fs::path first = makeBundle(scratch(), "First", "org.perch.first", "first");
    const fs::path tool = makeProgram(scratch() / "bin/tool");
    ASSERT_EQ(add(first), kLIAENoErr);
    // This entry has no order, so it is listed first although it is written between two adds.
    writeEntry("000-written-later.desktop", "/opt/later");
    ASSERT_EQ(add(tool, true), kLIAENoErr);
    // Adding the same bundle again makes a second entry with -2 in its name; the earlier one keeps
    // its place.
    ASSERT_EQ(add(first), kLIAENoErr);

    EXPECT_EQ(itemURLs(),
              (std::vector<std::optional<std::string>>{"file:///opt/later", bundleURL(first),
                                                       fileURL(tool), bundleURL(first)}));
    std::vector<bool> hidden;
    for (const Value& item : copyItems())
        hidden.push_back(item.find("Hidden")->toBool());
    EXPECT_EQ(hidden, (std::vector<bool>{false, false, true, false}));
    // The names come in byte order, where the hyphen of first-2 sorts before the dot of
    // first.desktop. It is the order key, not this order, that places the items above.
    EXPECT_EQ(fileNames(),
              (std::vector<std::string>{"000-written-later.desktop", "org.perch.first-2.desktop",
                                        "org.perch.first.desktop", "tool.desktop"}));
}

TEST_F(LoginItemsAdd, QuotesAnExecPathOfAnyCharacters) {
    // Holds the characters that are special inside a quoted Exec argument, and others that a shell
    // would act on. The script made by makeProgram is not upset by them, since it learns its own
    // path through $0.
    const fs::path parent = scratch() / "it's a \"quoted\" $HOME `id` \\ #dir;|&<>";
    const fs::path bundle = makeBundle(parent, "Odd Name", "org.perch.odd", "run me");

    ASSERT_EQ(add(bundle), kLIAENoErr);

    const fs::path entry = folder() / "org.perch.odd.desktop";
    EXPECT_EQ(validationErrors(entry), "");
    EXPECT_EQ(itemURLs(), (std::vector<std::optional<std::string>>{bundleURL(bundle)}));
    EXPECT_TRUE(launches(entry, bundle / "Contents/MacOS/run me"));
}

// GIO (2.74) looks the program up before it reads "%%" back as "%", so desktops built on it do
// not start a program whose path holds "%"; the entry is still valid and reads back right.
TEST_F(LoginItemsAdd, DoublesPercentSigns) {
    const fs::path bundle = makeBundle(scratch() / "100% sure", "Perch", "org.perch.agent", "a");

    ASSERT_EQ(add(bundle), kLIAENoErr);

    const fs::path entry = folder() / "org.perch.agent.desktop";
    EXPECT_EQ(validationErrors(entry), "");
    // The value is compared as stored: the folder 100% sure is written as 100%% sure, inside
    // double quotes.
    EXPECT_EQ(keyOf(entry, "Exec"),
              "\"" + (scratch() / "100%% sure/Perch.app/Contents/MacOS/a").string() + "\"");
    EXPECT_EQ(itemURLs(), (std::vector<std::optional<std::string>>{bundleURL(bundle)}));
}

TEST_F(LoginItemsAdd, NeverReplacesAnExistingFile) {
    const std::string unrelated = "[Desktop Entry]\nType=Application\nName=u\nExec=/opt/u\n";
    // Takes the file name the bundle's identifier would give, so the add has to choose another
    // one.
    writeFile(folder() / "org.perch.agent.desktop", unrelated);
    const fs::path bundle = makeBundle(scratch(), "Perch", "org.perch.agent", "PerchAgent");

    ASSERT_EQ(add(bundle), kLIAENoErr);

    // The file must be the same to the byte, and it still counts as an item; without an order it
    // is listed before the new entry.
    EXPECT_EQ(readFile(folder() / "org.perch.agent.desktop"), unrelated);
    EXPECT_EQ(fileNames(),
              (std::vector<std::string>{"org.perch.agent-2.desktop", "org.perch.agent.desktop"}));
    EXPECT_EQ(itemURLs(),
              (std::vector<std::optional<std::string>>{"file:///opt/u", bundleURL(bundle)}));
}

TEST_F(LoginItemsAdd, NamesTheFileAfterTheItemWithinTheFolder) {
    // An identifier is free text and must not lead out of the folder. In ../odd id/x the leading
    // dot, the slashes and the space become underscores, giving _._odd_id_x. With an empty
    // identifier the file is named after the bundle.
    const fs::path odd = makeBundle(scratch(), "Odd", "../odd id/x", "odd");
    const fs::path none = makeBundle(scratch(), "No Identifier", "", "none");
    // A leading dot would make the entry a hidden file, so it is replaced as well.
    const fs::path tool = makeProgram(scratch() / ".hidden tool");
    for (const auto& item : {odd, none, tool})
        ASSERT_EQ(add(item), kLIAENoErr) << item;

    EXPECT_EQ(fileNames(), (std::vector<std::string>{"No_Identifier.desktop", "_._odd_id_x.desktop",
                                                     "_hidden_tool.desktop"}));
    EXPECT_EQ(itemURLs(), (std::vector<std::optional<std::string>>{bundleURL(odd), bundleURL(none),
                                                                   fileURL(tool)}));
}

TEST_F(LoginItemsAdd, MakesTheMissingFolder) {
    const fs::path bundle = makeBundle(scratch(), "Perch", "org.perch.agent", "PerchAgent");
    ASSERT_FALSE(fs::exists(folder()));

    ASSERT_EQ(add(bundle), kLIAENoErr);

    // A folder made by the add is open to its owner alone, mode 0700.
    EXPECT_EQ(fs::status(folder()).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fileNames(), (std::vector<std::string>{"org.perch.agent.desktop"}));
}

TEST_F(LoginItemsAdd, RefusesItemsNoEntryCanStart) {
    // These paths exist, so FSRef accepts them and the refusal comes from the add itself.
    const fs::path plainFolder = scratch() / "Plain Folder";
    fs::create_directories(plainFolder);
    const fs::path noInfo = scratch() / "NoInfo.app";
    fs::create_directories(noInfo / "Contents/MacOS");
    const fs::path notExecutable = scratch() / "data.txt";
    writeFile(notExecutable, "data");
    // quoteExecArgument can carry a newline, as its own test shows, but the add still refuses such
    // a path.
    const fs::path newline = makeProgram(scratch() / "new\nline");
    // The lone byte e9 is not valid UTF-8.
    const fs::path notUTF8 = makeProgram(scratch() / "caf\xe9");

    for (const auto& item : {plainFolder, noInfo, notExecutable, newline, notUTF8})
        EXPECT_EQ(add(item), kLIAEParamErr) << item;
    // The refusal comes before the folder is made, so a failed add leaves nothing behind.
    EXPECT_FALSE(fs::exists(folder()));
}

TEST_F(LoginItemsAdd, FailsWhenTheFolderIsNoFolderOrTheOrderIsSpent) {
    const fs::path bundle = makeBundle(scratch(), "Perch", "org.perch.agent", "PerchAgent");
    // A blocked folder is an I/O error and not a parameter error, because the item itself is fine.
    // The file in the way must survive.
    writeFile(folder(), "a file where the folder should be");
    EXPECT_EQ(add(bundle), kLIAEIOErr);
    EXPECT_EQ(LIAELastProblem(),
              "cannot read the autostart folder " + folder().string() + ": Not a directory");
    EXPECT_TRUE(fs::is_regular_file(folder()));

    fs::remove(folder());
    // An entry already at kMaxLoginOrder leaves no higher number for a new one, so the add fails
    // and writes nothing instead of breaking the order.
    writeEntry("last.desktop", "/opt/last",
               std::string(kLoginOrderKey) + "=" + std::to_string(kMaxLoginOrder) + "\n");
    EXPECT_EQ(add(bundle), kLIAEIOErr);
    EXPECT_EQ(LIAELastProblem(), "no order comes after the last entry of " + folder().string());
    EXPECT_EQ(fileNames(), (std::vector<std::string>{"last.desktop"}));
}

// Runs adds in the probe process, with the configuration home and the bundle in an OpenFolder
// rather than in scratch(), as one of the probes may run as another user.
class LoginItemsAddProbe : public AutostartTest {
protected:
    void SetUp() override {
        AutostartTest::SetUp();
        // A failed assertion in SetUp keeps the test body from running without a folder.
        ASSERT_FALSE(mOpen.path().empty());
        mBundle = makeBundle(mOpen.path() / "Applications", "Perch", "org.perch.agent", "agent");
        fs::create_directories(autostartFolder());
    }
    fs::path autostartFolder() const { return mOpen.path() / "autostart"; }
    // Lists whatever the folder holds, not just desktop files, so a leftover temporary file would
    // show up. The order is unspecified, which is enough for the tests here with at most one name.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& entry : fs::directory_iterator(autostartFolder()))
            out.push_back(entry.path().filename().string());
        return out;
    }

    OpenFolder mOpen;
    fs::path mBundle;
};

TEST_F(LoginItemsAddProbe, WritesWholeOrNothing) {
    // The limit of 16 bytes is used up by the line [Desktop Entry] and its newline, so the write
    // is cut short and no file may remain.
    const ProbeResult cut = runProbe({"add", mBundle.string()}, {mOpen.path(), false, 16});
    ASSERT_TRUE(cut.ran);
    EXPECT_EQ(cut.status, kLIAEIOErr);
    EXPECT_EQ(names(), std::vector<std::string>{});

    // The same add without the limit succeeds, which ties the failure above to the limit.
    const ProbeResult whole = runProbe({"add", mBundle.string()}, {mOpen.path(), false, {}});
    ASSERT_TRUE(whole.ran);
    EXPECT_EQ(whole.status, kLIAENoErr);
    EXPECT_EQ(names(), std::vector<std::string>{"org.perch.agent.desktop"});
}

TEST_F(LoginItemsAddProbe, FailsInAReadOnlyFolder) {
    // Mode 0505 lets the folder be listed but not written. The bits for others apply when the
    // probe has dropped from root, the owner's when the tests run as an ordinary user.
    fs::permissions(autostartFolder(), fs::perms::owner_read | fs::perms::owner_exec |
                                           fs::perms::others_read | fs::perms::others_exec);
    const ProbeResult result = runProbe({"add", mBundle.string()}, {mOpen.path(), true, {}});
    ASSERT_TRUE(result.ran);
    EXPECT_EQ(result.status, kLIAEIOErr);
    EXPECT_EQ(names(), std::vector<std::string>{});
}

} // namespace
} // namespace perch::test
