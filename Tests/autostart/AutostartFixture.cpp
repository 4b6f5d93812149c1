/*
 * Gives a test a clean autostart folder and scratch folder, fills them with small programs and
 * bundles, and runs the probe program under limits the test process cannot take on itself. SetUp
 * saves PATH and TearDown puts it back, so a test may change it freely. Programs made here report
 * their launch through the file at started(), which tests read back with readFile. runProbe hands
 * the configuration home to the child through its environment and applies the limits in the child
 * alone.
 */
#include "AutostartFixture.h"

#include "TestSupport.h"
#include "platform/autostart/FileURL.h"
#include "platform/core/PropertyList.h"

#include <QProcess>

#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace perch::test {
namespace {

// Serves as both the user id and the group id of a probe that gives up root.
constexpr uid_t kNobody = 65534;

std::optional<std::string> gSavedPath;

} // namespace

void AutostartTest::SetUp() {
    gSavedPath = std::getenv("PATH");
    // Clears what a run that ended before its TearDown may have left; remove_all accepts a missing
    // path.
    fs::remove_all(folder());
    fs::remove_all(scratch());
    fs::create_directories(scratch());
}

void AutostartTest::TearDown() {
    setenv("PATH", gSavedPath.value_or("/usr/bin:/bin").c_str(), 1);
    unsetenv("XDG_CONFIG_DIRS");
    for (const auto& dir : {folder(), scratch()}) {
        std::error_code ec;
        // symlink_status does not follow links, so a link standing here is removed as a link and
        // its target is not entered.
        if (fs::is_directory(fs::symlink_status(dir, ec)))
            makeRemovable(dir);
        fs::remove_all(dir, ec);
    }
}

fs::path AutostartTest::scratch() { return fs::path(homeDir().toStdString()) / "scratch"; }

void AutostartTest::writeFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    ASSERT_TRUE(out.good()) << path;
}

// A file that cannot be opened reads as an empty string, which callers polling for started() rely
// on.
std::string AutostartTest::readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

fs::path AutostartTest::started() { return scratch() / "started"; }

fs::path AutostartTest::makeProgram(const fs::path& path) {
    // The shell sets $0 to the path the script was run by, so started() receives that path and a
    // newline.
    writeFile(path, "#!/bin/sh\nprintf '%s\\n' \"$0\" > '" + started().string() + "'\n");
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    return path;
}

fs::path AutostartTest::makeBundle(const fs::path& parent, const std::string& name,
                                   const std::string& identifier, const std::string& executable) {
    const fs::path bundle = parent / (name + ".app");
    Dictionary info{{"CFBundleIdentifier", identifier},
                    {"CFBundleName", name},
                    {"CFBundleExecutable", executable}};
    writeFile(bundle / "Contents/Info.plist", plist::toXml(Value(std::move(info))));
    makeProgram(bundle / "Contents/MacOS" / executable);
    return bundle;
}

std::string AutostartTest::fileURL(const fs::path& path) {
    return fileURLString(path.string()).value_or("(no URL)");
}

// Needs at least one argument. A probe that does not start, times out, crashes or exits nonzero
// gives a result whose ran is false, so callers check ran before status.
ProbeResult runProbe(const std::vector<std::string>& arguments, const ProbeOptions& options) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString(options.configHome.string()));
    process.setProcessEnvironment(environment);
    const bool dropToNobody = options.unprivileged && geteuid() == 0;
    // The unprivileged user runs a copy that it can reach.
    const OpenFolder programs;
    const fs::path probe =
        dropToNobody ? programs.copyProgram(AUTOSTART_PROBE) : fs::path(AUTOSTART_PROBE);
    if (probe.empty())
        return {};
    const auto limit = options.fileSizeLimit;
    // Runs in the child between fork and exec, so the test process keeps its own limits and user.
    // A failed step leaves with 125, which the exit code check below turns into a result that did
    // not run.
    process.setChildProcessModifier([dropToNobody, limit] {
        if (limit) {
            // An ignored signal stays ignored across exec, so a write past the limit fails with an
            // error instead of killing the probe.
            signal(SIGXFSZ, SIG_IGN);
            const rlimit fileSize{*limit, *limit};
            if (setrlimit(RLIMIT_FSIZE, &fileSize) != 0)
                _exit(125);
        }
        // Groups go first and the user last, because a process that has given up root may no
        // longer change its groups.
        if (dropToNobody &&
            (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
             setresuid(kNobody, kNobody, kNobody) != 0))
            _exit(125);
    });
    QStringList args;
    for (const auto& argument : arguments)
        args << QString::fromStdString(argument);
    process.start(QString::fromStdString(probe.string()), args);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return {};
    std::istringstream out(process.readAllStandardOutput().toStdString());
    ProbeResult result;
    out >> result.status;
    // copy prints two numbers: "0 1" gives status 0 and count 1. For the other operations count
    // stays -1.
    if (arguments.front() == "copy")
        out >> result.count;
    result.ran = !out.fail();
    return result;
}

fs::path makeAutostartWithOneEntry(const fs::path& configHome) {
    const fs::path folder = configHome / "autostart";
    fs::create_directories(folder);
    std::ofstream(folder / "a.desktop") << "[Desktop Entry]\nExec=/opt/a\n";
    return folder;
}

} // namespace perch::test
