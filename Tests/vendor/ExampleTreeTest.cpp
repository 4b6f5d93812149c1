// The example vendor tree (examples/), built and run with its own scripts against the built agent,
// on this test run's private bus: the steps of examples/README.md, so that they cannot rot.
// GIO first: its headers use the word "signals", which Qt's headers define as a macro.
#include <gio/gdesktopappinfo.h>

#include "VendorSupport.h"

#include "BundleTree.h"
#include "ChildProcess.h"
#include "ScopedEnvironment.h"
#include "TestSupport.h"
#include "agent/MainAppLocator.h"
#include "agent/VersionPanelSource.h"
#include "panel/VersionPanel.h"
#include "panel/ViewTag.h"
#include "settings/JobRecord.h"
#include "settings/SettingsRecord.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <vector>

namespace {

const QString kExamples = QStringLiteral(PERCH_SOURCE_DIR "/examples");

// True when text holds lines that begin with each of starts, in that order.
bool linesInOrder(const QString& text, const QStringList& starts) {
    const QStringList lines = text.split(QLatin1Char('\n'));
    qsizetype line = 0;
    for (const QString& start : starts) {
        while (line < lines.size() && !lines[line].startsWith(start))
            ++line;
        if (line++ == lines.size())
            return false;
    }
    return true;
}

TEST(ExampleTree, AssembledAndRunAgainstTheBuiltAgent) {
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    const auto assembled = perch::test::runToEnd(
        "sh", {kExamples + "/assemble.sh", PERCH_AGENT_APP, PERCH_INCLUDE_DIR, out.path()});
    ASSERT_EQ(assembled.exitCode, 0) << assembled.err.toStdString();

    const auto run = perch::test::runToEnd(
        "sh", {kExamples + "/run.sh", out.path(), perch::test::perchctlPath()}, 60000);
    ASSERT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();

    // The agent's view while ExampleScan ran, as `perchctl agent status` printed it.
    const auto status = perch::test::keyValueLines(run.out);
    EXPECT_EQ(status.value("DataSource"), "ExampleScanner.ds");
    EXPECT_EQ(status.value("DataSourceLoaded"), "true");
    EXPECT_EQ(status.value("MainApplicationRunning"), "true");
    EXPECT_EQ(status.value("MainApplicationIdentifier"), "com.example.ExampleScan");
    EXPECT_EQ(status.value("MainApplicationPath"), out.path() + "/Applications/ExampleScan.app");

    const QString log = run.out.mid(run.out.indexOf("--- ExampleScan.log"));
    EXPECT_TRUE(linesInOrder(log, {"started pid=", "launch type=2 data=1",
                                   "event thZB/Cnct Parm:shor:0 PmSt:long:0 PmLa:long:1",
                                   "event aevt/quit", "quit"}))
        << log.toStdString() << run.err.toStdString();

    // ExampleScan wrote its preferences with perchctl, in the home run.sh gave it.
    const auto record = perch::test::settingsRecordInFile(
        out.path() + "/home/Library/Preferences/com.example.ExampleScan.plist");
    ASSERT_TRUE(record);
    EXPECT_EQ(perch::settings::readSettingsRecord(*record).showIcnLogInPC, true);
}

// assemble.sh keeps the built agent's Info.plist and sets the vendor's keys in it: the built keys
// stay, CFBundleIconFile among them, so the version panel shows the agent's icon for ExampleScan,
// which names none of the agent's images.
TEST(ExampleTree, AgentKeepsItsBuiltKeysAndTheVersionPanelItsIcon) {
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    const auto assembled = perch::test::runToEnd(
        "sh", {kExamples + "/assemble.sh", PERCH_AGENT_APP, PERCH_INCLUDE_DIR, out.path()});
    ASSERT_EQ(assembled.exitCode, 0) << assembled.err.toStdString();
    const QString agentPath =
        out.path() + "/Applications/ExampleScan.app/Contents/Library/LoginItems/PerchAgent.app";
    const perch::agent::MainAppLocator locator(perch::test::BundleTree::bundleAt(agentPath));
    const perch::agent::MainAppLocator built(perch::test::BundleTree::bundleAt(PERCH_AGENT_APP));
    for (const char* key : {"CFBundleExecutable", "CFBundleIconFile", "CFBundleDevelopmentRegion",
                            "CFBundleShortVersionString"}) {
        EXPECT_FALSE(locator.stringFromInfoDict(key).isEmpty()) << key;
        EXPECT_EQ(locator.stringFromInfoDict(key), built.stringFromInfoDict(key)) << key;
    }
    EXPECT_EQ(locator.stringFromInfoDict("CFBundleIdentifier"), "com.example.ExampleScan.Agent");
    EXPECT_EQ(locator.stringFromInfoDict("QMMainAppName"), "ExampleScan.app");

    perch::panel::VersionPanel panel(versionPanelSource(locator));
    panel.awakeFromNib();
    const auto* icon = qobject_cast<QLabel*>(perch::panel::itemInViewFromTag(&panel.window(), 600));
    ASSERT_TRUE(icon);
    const QImage agentIcon = QIcon(agentPath + "/Contents/Resources/" +
                                   locator.stringFromInfoDict("CFBundleIconFile") + ".svg")
                                 .pixmap(icon->minimumSize(), icon->devicePixelRatioF())
                                 .toImage();
    ASSERT_FALSE(agentIcon.isNull());
    EXPECT_EQ(icon->pixmap().toImage(), agentIcon);
}

const QString kAgentId = QStringLiteral("com.example.ExampleScan.Agent");
const QString kEntryName = kAgentId + ".desktop";

// Starts a desktop entry as a desktop's autostart does, through GIO; answers the process started
// (not this program's child), or -1 when GIO does not take the entry or cannot start it.
pid_t launchEntry(const QString& entry) {
    g_autoptr(GDesktopAppInfo) info =
        g_desktop_app_info_new_from_filename(QFile::encodeName(entry).constData());
    pid_t pid = -1;
    const auto launched = [](GDesktopAppInfo*, GPid started, gpointer data) {
        *static_cast<pid_t*>(data) = started;
    };
    if (!info ||
        !g_desktop_app_info_launch_uris_as_manager(info, nullptr, nullptr, G_SPAWN_DEFAULT, nullptr,
                                                   nullptr, launched, &pid, nullptr))
        return -1;
    return pid;
}

// True once process pid has ended (gone, or a zombie of a parent that is not this program).
bool waitForEnd(pid_t pid) {
    return perch::test::waitFor(
        [pid] {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            return !stat.open(QIODevice::ReadOnly) || QString::fromLatin1(stat.readAll())
                                                          .section(QLatin1Char(')'), -1)
                                                          .trimmed()
                                                          .startsWith(QLatin1Char('Z'));
        },
        20000);
}

perch::test::ProcessRun agentStatus() {
    return perch::test::runToEnd(perch::test::perchctlPath(),
                                 {"agent", "status", "--id", kAgentId});
}

// The example tree installed, before anything started its agent: the environment a user's session
// gives the agent and ExampleScan, the home and the scanner's state under the tree's folder.
class FirstStart : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(out.isValid());
        const auto assembled = perch::test::runToEnd(
            "sh", {kExamples + "/assemble.sh", PERCH_AGENT_APP, PERCH_INCLUDE_DIR, out.path()});
        ASSERT_EQ(assembled.exitCode, 0) << assembled.err.toStdString();
        const std::vector<std::pair<const char*, QString>> variables = {
            {"HOME", home},
            {"XDG_CONFIG_HOME", home + "/.config"},
            {"PERCH_DATA_SOURCES_DIR", out.path() + "/TWAIN Data Sources"},
            {"EXAMPLE_SCANNER_STATE", out.path() + "/scanner-state"},
            {"EXAMPLE_SCAN_LOG", out.path() + "/ExampleScan.log"},
            {"PERCHCTL", perch::test::perchctlPath()},
        };
        for (const auto& [name, value] : variables)
            environment.push_back(std::make_unique<perch::test::ScopedEnvironment>(name, value));
        QFile state(out.path() + "/scanner-state");
        ASSERT_TRUE(state.open(QIODevice::WriteOnly) && state.write("0 0\n") == 4);
    }

    // Ends the agent that owns its name, not a child of this program, and waits for its end.
    void endAgent() {
        const auto pid = QDBusConnection::sessionBus().interface()->servicePid(kAgentId);
        ASSERT_TRUE(pid.isValid());
        ASSERT_EQ(::kill(static_cast<pid_t>(pid.value()), SIGTERM), 0);
        ASSERT_TRUE(waitForEnd(static_cast<pid_t>(pid.value())));
    }

    QTemporaryDir out;
    const QString home = out.path() + "/home";
    const QString app = out.path() + "/Applications/ExampleScan.app";
    const QString agentProgram =
        app + "/Contents/Library/LoginItems/PerchAgent.app/Contents/MacOS/PerchAgent";
    const QString systemEntry = out.path() + "/etc/xdg/autostart/" + kEntryName;
    const QString userEntry = home + "/.config/autostart/" + kEntryName;
    std::vector<std::unique_ptr<perch::test::ScopedEnvironment>> environment;
};

// The system-wide entry starts the agent at login while ExampleScan has never written its
// preferences; the agent, finding none, writes the user's own entry under the same name, which
// takes the system entry's place from then on. Once ExampleScan has written its preferences, the
// system entry starts nothing. When the agent's program is gone (the package removed, its
// /etc/xdg/autostart file kept until purged), both entries are inert.
TEST_F(FirstStart, SystemAutostartEntryStartsTheAgentUntilThePreferencesExist) {
    const pid_t agent = launchEntry(systemEntry);
    ASSERT_GT(agent, 0);
    ASSERT_TRUE(perch::test::waitFor([] { return agentStatus().exitCode == 0; }, 20000));
    EXPECT_EQ(perch::test::keyValueLines(agentStatus().out).value("AgentBundle"),
              app + "/Contents/Library/LoginItems/PerchAgent.app");
    EXPECT_TRUE(perch::test::waitFor([this] { return QFileInfo::exists(userEntry); }));
    endAgent();

    const auto written = perch::test::runToEnd(
        perch::test::perchctlPath(), {"settings", "write", "--id", "com.example.ExampleScan",
                                      app + "/Contents/Resources/settings.json"});
    ASSERT_EQ(written.exitCode, 0) << written.err.toStdString();
    const pid_t script = launchEntry(systemEntry);
    ASSERT_GT(script, 0);
    EXPECT_TRUE(waitForEnd(script));
    EXPECT_EQ(agentStatus().exitCode, 1);

    ASSERT_TRUE(QFile::remove(agentProgram));
    for (const QString& entry : {systemEntry, userEntry}) {
        g_autoptr(GDesktopAppInfo) info =
            g_desktop_app_info_new_from_filename(QFile::encodeName(entry).constData());
        EXPECT_FALSE(info) << entry.toStdString();
    }
}

// ExampleScan opened before anything started the agent starts it, detached; the agent counts it
// as running from its status query, and when ExampleScan quits writes the user's entry, under the
// system entry's name.
TEST_F(FirstStart, ApplicationStartsItsAgentWhenItDoesNotAnswer) {
    // Its output goes where this program's goes, as a session's programs share the session's
    // log: the agent it starts writes there too, and outlives it.
    QProcess exampleScan;
    exampleScan.setProcessChannelMode(QProcess::ForwardedChannels);
    exampleScan.start(app + "/Contents/MacOS/ExampleScan", {});
    ASSERT_TRUE(exampleScan.waitForStarted());
    const QString log = out.path() + "/ExampleScan.log";
    const auto logHas = [&log](const char* line) {
        return perch::test::waitFor(
            [&] {
                QFile file(log);
                return file.open(QIODevice::ReadOnly) &&
                       file.readAll().split('\n').contains(QByteArray(line));
            },
            20000);
    };
    ASSERT_TRUE(logHas("agent started"));
    ASSERT_TRUE(logHas("launch type=0 data=0"));
    const auto status = perch::test::keyValueLines(agentStatus().out);
    EXPECT_EQ(status.value("MainApplicationRunning"), "true");
    EXPECT_EQ(status.value("MainApplicationProcesses"), QString::number(exampleScan.processId()));
    EXPECT_FALSE(QFileInfo::exists(userEntry));

    exampleScan.terminate();
    ASSERT_TRUE(exampleScan.waitForFinished(20000));
    EXPECT_TRUE(perch::test::waitFor([this] { return QFileInfo::exists(userEntry); }, 20000));
    EXPECT_EQ(agentStatus().exitCode, 0) << "the agent ended with ExampleScan";
    endAgent();
}

TEST(ExampleTree, SettingsWrittenFromCAsFromJson) {
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    const QString program = out.path() + "/write_settings";
    const auto built = perch::test::runToEnd(
        "cc", QString::fromLatin1(PERCH_EXAMPLE_CFLAGS).split(u' ', Qt::SkipEmptyParts) +
                  QStringList{"-std=c99", "-Wall", "-Werror", "-I", PERCH_INCLUDE_DIR,
                              kExamples + "/write_settings.c", "-L", PERCH_LIB_DIR,
                              "-lperchsettings", "-Wl,-rpath," PERCH_LIB_DIR, "-o", program});
    ASSERT_EQ(built.exitCode, 0) << built.err.toStdString();

    const QString fromC = "com.example.FromC";
    const auto run = perch::test::runToEnd(program, {fromC});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, perch::test::preferencesFileFor(fromC) + "\n");
    const auto written = perch::test::runToEnd(perch::test::perchctlPath(),
                                               {"settings", "write", "--id", "com.example.FromJson",
                                                kExamples + "/ExampleScan/settings.json"});
    ASSERT_EQ(written.exitCode, 0) << written.err.toStdString();

    // The same settings and the same menu either way.
    const auto cRecord = perch::test::settingsRecordInFile(perch::test::preferencesFileFor(fromC));
    const auto jsonRecord =
        perch::test::settingsRecordInFile(perch::test::preferencesFileFor("com.example.FromJson"));
    ASSERT_TRUE(cRecord && jsonRecord);
    EXPECT_EQ(perch::settings::readSettingsRecord(*cRecord),
              perch::settings::readSettingsRecord(*jsonRecord));
    EXPECT_EQ(perch::settings::readJobRecords(*perch::settings::jobList(*cRecord)),
              perch::settings::readJobRecords(*perch::settings::jobList(*jsonRecord)));
}

} // namespace
