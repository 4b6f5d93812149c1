/*
 * Checks placeholder formatting, process lookup and the application workspace, the latter two
 * largely against the running system. The formatting and enclosing-bundle tests are plain tables
 * of strings, while the others use live processes and folders made for the purpose. The workspace
 * tests all go through the one shared Workspace. Its report that an application ended arrives as a
 * signal, so that test has to let the event loop run before it counts.
 */
#include "BundleTree.h"
#include "TestSupport.h"
#include "platform/system/ProcessManager.h"
#include "platform/ui/TextFormat.h"
#include "platform/workspace/Workspace.h"

#include <QDir>
#include <QProcess>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using perch::ProcessManager;
using perch::Workspace;

TEST(TextFormatTest, OnePlaceholderFilledWithText) {
    struct Case {
        QString format;
        QString text;
        QString expected;
    };
    // Only the first placeholder is filled, and "%%" becomes a single percent sign. Other
    // sequences stay as they are, and inserted text is not scanned again: "%n%x %s" with "%s%n"
    // gives "%n%x %s%n".
    const Case cases[] = {
        {"%s cannot start", "App", "App cannot start"},
        {"%@ cannot start", "App", "App cannot start"},
        {"%s and %s", "A", "A and %s"},
        {"100%% of %s", "A", "100% of A"},
        {"%n%x %s", "%s%n", "%n%x %s%n"},
        {"no placeholder", "A", "no placeholder"},
        {"trailing %", "A", "trailing %"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(perch::formatWithString(c.format, c.text), c.expected) << c.format.toStdString();
}

TEST(ProcessManagerTest, EnclosingBundle) {
    struct Case {
        std::string executable;
        std::optional<std::string> bundle;
    };
    // The answer comes from the path's text, as none of these bundles is created. A named folder
    // must stand directly above Contents/MacOS: "/Contents/MacOS/X" has none, and
    // "/a/X.app/Contents/X" lacks the MacOS step. The ending may be .ds as well as .app.
    const Case cases[] = {
        {"/a/X.app/Contents/MacOS/X", "/a/X.app"}, {"/a/X.ds/Contents/MacOS/X", "/a/X.ds"},
        {"/usr/bin/true", std::nullopt},           {"/Contents/MacOS/X", std::nullopt},
        {"/a/X.app/Contents/X", std::nullopt},     {"X", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProcessManager::enclosingBundlePath(c.executable), c.bundle) << c.executable;
}

TEST(ProcessManagerTest, ReadsRealProcesses) {
    const auto self = ProcessManager::information(getpid());
    ASSERT_TRUE(self && self->executable);
    // The expected path has its symbolic links resolved, so the comparison also holds when the
    // test was started through a link.
    EXPECT_EQ(*self->executable,
              QDir(QCoreApplication::applicationFilePath()).canonicalPath().toStdString());
    EXPECT_FALSE(self->bundleIdentifier.has_value());
    const auto pids = ProcessManager::processes();
    EXPECT_NE(std::find(pids.begin(), pids.end(), getpid()), pids.end());
    EXPECT_FALSE(ProcessManager::information(0).has_value());
}

// Another user's process is never listed, even to root, who could read it.
TEST(ProcessManagerTest, AnotherUsersProcessIsNotListed) {
    if (getuid() != 0)
        GTEST_SKIP() << "only root can start a process of another user";
    QProcess other;
    // This runs in the child before sleep replaces it. The group has to change first, because
    // after setuid the child no longer has the right to change it. _exit ends the child without
    // running the exit handlers it inherited from the test process.
    other.setChildProcessModifier([] {
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(127);
    });
    other.start(QStringLiteral("/bin/sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(other.waitForStarted());
    const auto pid = static_cast<pid_t>(other.processId());
    // The child dropped to the other user before it ran sleep.
    EXPECT_TRUE(ProcessManager::information(pid).has_value());
    const auto pids = ProcessManager::processes();
    EXPECT_EQ(std::find(pids.begin(), pids.end(), pid), pids.end());
    // Without the kill, the wait would last until the sleep ends by itself or the wait times out.
    other.kill();
    other.waitForFinished();
}

TEST(WorkspaceTest, FullPathForApplication) {
    perch::test::BundleTree tree;
    const QString apps = QDir::homePath() + "/Applications";
    QDir().mkpath(apps + "/Viewer.app");
    Workspace& workspace = Workspace::shared();
    // A bare name is looked up in the home folder's Applications, with or without its ending.
    EXPECT_EQ(workspace.fullPathForApplication("Viewer"), apps + "/Viewer.app");
    EXPECT_EQ(workspace.fullPathForApplication("Viewer.app"), apps + "/Viewer.app");
    EXPECT_EQ(workspace.fullPathForApplication("Missing"), "");
    // A name that climbs out of the searched folder gives the same empty string as one that is not
    // found.
    EXPECT_EQ(workspace.fullPathForApplication("../Viewer"), "");
    // An absolute path is accepted if it exists, whatever its ending, and comes back without its
    // trailing slashes.
    EXPECT_EQ(workspace.fullPathForApplication(tree.root() + "//"), tree.root());
    EXPECT_EQ(workspace.fullPathForApplication(tree.root() + "/absent"), "");
    EXPECT_EQ(workspace.fullPathForApplication(""), "");
}

TEST(WorkspaceTest, ReportsTheEndOfWatchedApplications) {
    perch::test::BundleTree tree;
    const QString app =
        tree.makeBundle("Sleeper.app",
                        perch::Value(perch::Dictionary{
                            {"CFBundleExecutable", perch::Value("sleep")},
                            {"CFBundleIdentifier", perch::Value("org.example.Sleeper")}}),
                        QStringLiteral("/bin/sleep"));
    QProcess sleeper;
    // Started directly rather than through the workspace, so the entry below must come from
    // looking at running processes. Thirty seconds keeps it alive until the test kills it.
    sleeper.start(app + "/Contents/MacOS/sleep", {"30"});
    ASSERT_TRUE(sleeper.waitForStarted());
    const auto pid = static_cast<pid_t>(sleeper.processId());

    const auto apps = Workspace::shared().launchedApplications();
    // Other applications may be running on the machine, so the entry is picked by process id.
    const auto it = std::find_if(apps.begin(), apps.end(), [&](const QVariantMap& entry) {
        return entry.value(Workspace::kApplicationProcessIdentifier).toLongLong() == pid;
    });
    ASSERT_NE(it, apps.end());
    EXPECT_EQ(it->value(Workspace::kApplicationPath).toString(), app);
    EXPECT_EQ(it->value(Workspace::kApplicationBundleIdentifier).toString(), "org.example.Sleeper");

    // The spy is connected and the watch set while the process still lives, so its end cannot slip
    // by unseen.
    QSignalSpy ended(&Workspace::shared(), &Workspace::didTerminateApplication);
    ASSERT_TRUE(Workspace::shared().watchProcess(pid, app));
    sleeper.kill();
    // Waiting collects the ended child, so it does not linger as a zombie.
    sleeper.waitForFinished();
    ASSERT_TRUE(perch::test::waitFor([&] { return ended.count() >= 1; }));
    QCoreApplication::processEvents(); // a second report would be posted by now
    ASSERT_EQ(ended.count(), 1);
    const auto notification = ended.at(0).at(0).value<perch::Notification>();
    ASSERT_TRUE(notification.userInfo.has_value());
    EXPECT_EQ(notification.userInfo->value(Workspace::kApplicationPath).toString(), app);
}

// Each call gets one step further before it fails: no folder, then a folder without an Info.plist,
// then an Info.plist naming a program "x" that was never put there.
TEST(WorkspaceTest, OpenApplicationNeedsARunnableProgram) {
    perch::test::BundleTree tree;
    EXPECT_EQ(Workspace::OpenResult::Failed,
              Workspace::shared().openApplication(tree.root() + "/Missing.app"));
    EXPECT_EQ(Workspace::OpenResult::Failed,
              Workspace::shared().openApplication(tree.makeBundle("NoInfo.app", std::nullopt)));
    EXPECT_EQ(Workspace::OpenResult::Failed,
              Workspace::shared().openApplication(tree.makeBundle(
                  "NoProgram.app",
                  perch::Value(perch::Dictionary{{"CFBundleExecutable", perch::Value("x")}}))));
}

} // namespace
