// The workspace's watching of processes: an application's end is reported once the last process
// counted for it has ended, and only then, however each process is watched.
#include "TestSupport.h"
#include "platform/system/ProcessWatcher.h"
#include "platform/workspace/Workspace.h"

#include <QProcess>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <chrono>

#include <sys/resource.h>
#include <unistd.h>

namespace {

using perch::Workspace;

// A child that runs until it is killed.
class Sleeper {
public:
    Sleeper() {
        mProcess.start(QStringLiteral("/bin/sleep"), {QStringLiteral("60")});
        mProcess.waitForStarted();
    }
    ~Sleeper() { kill(); }
    pid_t pid() const { return static_cast<pid_t>(mProcess.processId()); }
    void kill() {
        if (mProcess.state() == QProcess::NotRunning)
            return;
        mProcess.kill();
        mProcess.waitForFinished();
    }

private:
    QProcess mProcess;
};

QString endedPath(const QSignalSpy& spy, int index) {
    const auto notification = spy.at(index).at(0).value<perch::Notification>();
    return notification.userInfo
               ? notification.userInfo->value(Workspace::kApplicationPath).toString()
               : QString();
}

// No descriptor can be opened while this lives: the lowest free one is past the limit.
class DescriptorsExhausted {
public:
    DescriptorsExhausted() {
        getrlimit(RLIMIT_NOFILE, &mSaved);
        const int lowestFree = dup(0);
        close(lowestFree);
        rlimit low = mSaved;
        low.rlim_cur = static_cast<rlim_t>(lowestFree);
        setrlimit(RLIMIT_NOFILE, &low);
    }
    ~DescriptorsExhausted() { setrlimit(RLIMIT_NOFILE, &mSaved); }
    bool isExhausted() const {
        const int fd = dup(0);
        if (fd >= 0)
            close(fd);
        return fd < 0;
    }

private:
    rlimit mSaved{};
};

TEST(ProcessWatchTest, ApplicationEndsWithItsLastProcess) {
    const QString path = QStringLiteral("/nowhere/Last.app");
    Sleeper first;
    Sleeper second;
    QSignalSpy ended(&Workspace::shared(), &Workspace::didTerminateApplication);
    ASSERT_TRUE(Workspace::shared().watchProcess(first.pid(), path));
    ASSERT_TRUE(Workspace::shared().watchProcess(second.pid(), path));
    EXPECT_TRUE(Workspace::shared().watchProcess(second.pid(), path)); // twice is once
    EXPECT_EQ(Workspace::shared().applicationProcesses(path),
              (QList<pid_t>{first.pid(), second.pid()}));

    first.kill();
    // Its end is taken: the application goes on in its other process.
    EXPECT_TRUE(perch::test::waitFor([&] {
        return Workspace::shared().applicationProcesses(path) == QList<pid_t>{second.pid()};
    }));
    EXPECT_EQ(ended.count(), 0);
    second.kill();
    ASSERT_TRUE(perch::test::waitFor([&] { return ended.count() >= 1; }));
    QCoreApplication::processEvents(); // a second report would be posted by now
    ASSERT_EQ(ended.count(), 1);
    EXPECT_EQ(endedPath(ended, 0), path);
    EXPECT_TRUE(Workspace::shared().applicationProcesses(path).isEmpty());
}

TEST(ProcessWatchTest, AProcessThatHasEndedIsTheApplicationsEnd) {
    const QString path = QStringLiteral("/nowhere/Gone.app");
    QSignalSpy ended(&Workspace::shared(), &Workspace::didTerminateApplication);
    pid_t gone = 0;
    {
        Sleeper sleeper;
        gone = sleeper.pid();
    }
    for (const pid_t pid : {gone, pid_t(0), pid_t(-1)}) {
        SCOPED_TRACE(pid);
        EXPECT_FALSE(Workspace::shared().watchProcess(pid, path));
        ASSERT_TRUE(perch::test::waitFor([&] { return ended.count() == 1; }));
        EXPECT_EQ(endedPath(ended, 0), path);
        ended.clear();
    }

    // Not while another process of the application is counted.
    Sleeper running;
    ASSERT_TRUE(Workspace::shared().watchProcess(running.pid(), path));
    EXPECT_FALSE(Workspace::shared().watchProcess(gone, path));
    QCoreApplication::processEvents(); // an end reported for it would be posted by now
    EXPECT_EQ(ended.count(), 0);
    running.kill();
    EXPECT_TRUE(perch::test::waitFor([&] { return ended.count() == 1; }));
}

// Out of descriptors no pidfd can be had: the workspace still counts the process, watched
// through /proc, and reports the application's end when it comes.
TEST(ProcessWatchTest, WithoutAPidfdTheProcessIsWatchedThroughProc) {
    const QString path = QStringLiteral("/nowhere/NoPidfd.app");
    Sleeper sleeper;
    QSignalSpy ended(&Workspace::shared(), &Workspace::didTerminateApplication);
    {
        const DescriptorsExhausted exhausted;
        ASSERT_TRUE(exhausted.isExhausted());
        EXPECT_TRUE(Workspace::shared().watchProcess(sleeper.pid(), path));
    }
    EXPECT_EQ(Workspace::shared().applicationProcesses(path), QList<pid_t>{sleeper.pid()});
    EXPECT_EQ(ended.count(), 0);

    sleeper.kill();
    ASSERT_TRUE(perch::test::waitFor([&] { return ended.count() >= 1; }));
    QCoreApplication::processEvents();
    ASSERT_EQ(ended.count(), 1);
    EXPECT_EQ(endedPath(ended, 0), path);
}

// The /proc check on its own: a running process is not reported however many checks pass; its
// end is reported once, and later checks (kept going by another process) do not report it again.
TEST(ProcessWatchTest, ProcCheckReportsTheEndOnceAndNotBefore) {
    perch::ProcessWatcher watcher(std::chrono::milliseconds(10));
    QSignalSpy ended(&watcher, &perch::ProcessWatcher::processEnded);
    Sleeper sleeper;
    Sleeper other;
    const pid_t pid = sleeper.pid();
    {
        const DescriptorsExhausted exhausted;
        ASSERT_TRUE(watcher.watch(pid));
        ASSERT_TRUE(watcher.watch(other.pid()));
    }
    EXPECT_TRUE(watcher.isCheckedOnTimer(pid));
    EXPECT_TRUE(watcher.isWatching(pid));
    const auto checksAtStart = watcher.checks();
    ASSERT_TRUE(perch::test::waitFor([&] { return watcher.checks() >= checksAtStart + 3; }));
    EXPECT_EQ(ended.count(), 0);

    sleeper.kill();
    ASSERT_TRUE(perch::test::waitFor([&] { return ended.count() == 1; }));
    EXPECT_EQ(ended.at(0).at(0).value<pid_t>(), pid);
    EXPECT_FALSE(watcher.isWatching(pid));
    const auto checksAtEnd = watcher.checks();
    ASSERT_TRUE(perch::test::waitFor([&] { return watcher.checks() >= checksAtEnd + 3; }));
    EXPECT_EQ(ended.count(), 1);
    EXPECT_TRUE(watcher.isWatching(other.pid()));
}

} // namespace
