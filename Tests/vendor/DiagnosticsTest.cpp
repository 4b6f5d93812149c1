// `perchctl agent status` against the built agent: what the agent sees, read from outside over its
// diagnostics interface, and the reason it logs when the data source is missing.
#include "VendorSupport.h"

#include "AgentProcess.h"
#include "BundleTree.h"
#include "ChildProcess.h"
#include "RunIdentifiers.h"
#include "Scanner.h"
#include "TestSupport.h"

#include "PerchDataSource.h"
#include "platform/system/ProcessManager.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {

using perch::test::keyValueLines;

// `perchctl agent status` with options; without, for the agent of this run.
perch::test::ProcessRun agentStatus(const QStringList& options = {QStringLiteral("--id"),
                                                                  perch::test::agentIdentifier()}) {
    // Each call runs a fresh perchctl process, so the answer is a snapshot of that moment. Options
    // given by a caller replace the default list whole, --id included.
    return perch::test::runToEnd(perch::test::perchctlPath(),
                                 QStringList{QStringLiteral("agent"), QStringLiteral("status")} +
                                     options);
}

// Runs the event loop until the agent has ticked count times since it started.
bool waitForTicks(qulonglong count) {
    // A call that fails or prints no Ticks line gives an empty string, which converts to 0, so the
    // wait simply goes on until a later call reports enough ticks or the ten seconds are over.
    return perch::test::waitFor(
        [count] { return keyValueLines(agentStatus().out).value("Ticks").toULongLong() >= count; },
        10000);
}

// Tests set the scanner and build the bundles in tree first, then call startAgent, and from there
// on observe the agent through agentStatus. A test that starts the agent several times has to end
// it before each new start, since all starts share one QProcess and one bus identifier.
class DiagnosticsTest : public ::testing::Test {
protected:
    // Runs after a fatal assertion too, so a failed test leaves no agent behind to answer the next
    // test's queries. Tests that ended the agent themselves get here as well, so endChild has to
    // accept a process that is already over.
    void TearDown() override { perch::test::endChild(agent); }

    // Starts the agent at agentPath with its standard error kept, and waits until it answers.
    void startAgent(const QString& agentPath,
                    const QProcessEnvironment& environment = perch::test::agentEnvironment()) {
        // QProcess hands over the environment at start, so it has to be set before that call.
        agent.setProcessEnvironment(environment);
        agent.start(agentPath + "/Contents/MacOS/PerchAgent", {});
        ASSERT_TRUE(agent.waitForStarted());
        // waitForStarted only says that the program was launched; exit code 0 from the status
        // command says that it answers on the bus. The message is built only when the wait fails,
        // so otherwise the standard error stays unread for the tests that count log lines.
        ASSERT_TRUE(perch::test::waitFor([] { return agentStatus().exitCode == 0; }, 10000))
            << "the agent is " << (agent.state() == QProcess::Running ? "running" : "gone")
            << "; it said: " << agent.readAllStandardError().toStdString();
    }

    // Declared before agent and so destroyed after it: the bundle the agent runs from outlasts its
    // QProcess.
    perch::test::BundleTree tree;
    QProcess agent;
};

TEST_F(DiagnosticsTest, StatusShowsWhatTheAgentSees) {
    // Set before the start, so that the agent's first look at the scanner finds no button pressed.
    perch::test::setScanner(0, 0);
    const QString agentPath = tree.makeStandardLayout();
    startAgent(agentPath);
    // Past the start-up drain and a few polls.
    ASSERT_TRUE(waitForTicks(2));
    const auto run = agentStatus();
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    auto status = keyValueLines(run.out);
    // take removes Ticks from the map: the number keeps growing and could not be part of the exact
    // comparison below.
    EXPECT_GE(status.take("Ticks").toULongLong(), 2u);
    // The shipped timings: the Info.plist sets none.
    const QString mainApp = perch::test::mainAppIdentifier();
    // The complete answer apart from Ticks. An empty value here still demands that the key is
    // present, because a map without the key compares unequal; a key added to the status has to be
    // added here too.
    const QMap<QString, QString> expected{
        {"PollInterval", "500"},
        {"DrainTime", "3000"},
        {"LongestReplyWait", "3000"},
        {"AgentBundle", agentPath},
        {"ButtonStatus", "0"},
        {"ConnectionStatus", "0"},
        {"DataForScan", "0"},
        {"DataSource", "PerchSimulator.ds"},
        {"DataSourceLoaded", "true"},
        {"DataSourceProblem", ""},
        {"DataSourcesFolder", PERCH_DATA_SOURCES "/"},
        {"LaunchType", "0"},
        {"MainApplicationIdentifier", mainApp},
        {"MainApplicationName", "PerchScan.app"},
        {"MainApplicationPath", tree.mainAppPath()},
        {"MainApplicationProcesses", ""},
        {"MainApplicationRunning", "false"},
        {"Polling", "true"},
        {"PreferencesFile", perch::test::preferencesFileFor(mainApp)},
        {"SettingsProblem", "no preferences file at " + perch::test::preferencesFileFor(mainApp)},
        {"WatchSwitch", "true"},
        {"Watching", "true"},
    };
    EXPECT_EQ(status, expected) << run.out.toStdString();

    // A press: the agent starts the main application, which reports in with its status query.
    perch::test::setScanner(0, 1);
    // The press is noticed by a later poll, and the application then needs time to start and
    // report, so the state is awaited, not read once.
    ASSERT_TRUE(perch::test::waitFor(
        [] { return keyValueLines(agentStatus().out).value("MainApplicationRunning") == "true"; },
        10000));
    // One answer serves all the checks that follow, so button, launch type and process list belong
    // to the same moment.
    const auto pressed = keyValueLines(agentStatus().out);
    EXPECT_EQ(pressed.value("ButtonStatus"), "1");
    EXPECT_EQ(pressed.value("LaunchType"), "2");
    EXPECT_EQ(pressed.value("DataForScan"), "1");
    // The main application is the process the agent started: PerchScan's program.
    const QString processes = pressed.value("MainApplicationProcesses");
    // Splitting an empty string would still yield one empty element, which would be looked up as
    // process 0.
    ASSERT_FALSE(processes.isEmpty());
    for (const QString& pid : processes.split(u' ')) {
        const auto info = perch::ProcessManager::information(pid.toInt());
        // Both the information and the executable within it can be absent, for instance when the
        // process has ended, and the next line dereferences both.
        ASSERT_TRUE(info && info->executable) << pid.toStdString();
        EXPECT_TRUE(QString::fromStdString(*info->executable).endsWith("/MacOS/PerchScan"));
    }
}

// Without perchctl: the stock D-Bus clients of a desktop read the same status, called as
// docs/shipping-the-agent.md shows.
TEST_F(DiagnosticsTest, StockClientsReadTheStatus) {
    perch::test::setScanner(0, 0);
    const QString agentPath = tree.makeStandardLayout();
    startAgent(agentPath);
    const QString id = perch::test::agentIdentifier();
    struct Client {
        QString program;
        QStringList arguments;
        QString loaded; // how it prints DataSourceLoaded's value
    };
    // Each client prints a boolean in its own notation. dbus-send puts key and value on separate
    // lines, so its entry holds the value alone.
    const Client clients[] = {
        {"gdbus",
         {"call", "--session", "--dest", id, "--object-path", "/org/perch/Agent", "--method",
          "org.perch.Agent1.Diagnostics.GetStatus"},
         "'DataSourceLoaded': <true>"},
        {"busctl",
         {"--user", "call", id, "/org/perch/Agent", "org.perch.Agent1.Diagnostics", "GetStatus"},
         "\"DataSourceLoaded\" b true"},
        {"dbus-send",
         {"--session", "--print-reply", "--dest=" + id, "/org/perch/Agent",
          "org.perch.Agent1.Diagnostics.GetStatus"},
         "boolean true"},
    };
    // The agent can answer before its data source is loaded; without this wait a client might
    // print false.
    ASSERT_TRUE(perch::test::waitFor(
        [] { return keyValueLines(agentStatus().out).value("DataSourceLoaded") == "true"; }));
    for (const Client& client : clients) {
        SCOPED_TRACE(client.program.toStdString());
        const auto run = perch::test::runToEnd(client.program, client.arguments);
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        // The bundle path is unique to this test's tree, which shows that the answer came from the
        // agent started here.
        EXPECT_TRUE(run.out.contains(agentPath)) << run.out.toStdString();
        EXPECT_TRUE(run.out.contains(client.loaded)) << run.out.toStdString();
    }
}

TEST_F(DiagnosticsTest, MissingDataSourceIsShownAndLoggedOnce) {
    perch::test::setScanner(0, 0);
    tree.makeMainApp("Applications/PerchScan.app");
    // The agent names a data source that is not in its folder, and polls every 50 ms in place of
    // the shipped 500, so that repeated attempts come quickly.
    const QString agentPath =
        tree.makeAgent("Applications/PerchScan.app/Contents/Library/LoginItems/PerchAgent.app",
                       {{"QMDataSourceName", perch::Value("Missing.ds")},
                        {"PerchPollInterval", perch::Value("50")}});
    startAgent(agentPath);
    ASSERT_TRUE(waitForTicks(3)); // three polls, each trying again
    const auto status = keyValueLines(agentStatus().out);
    const QString missing = PERCH_DATA_SOURCES "/Missing.ds";
    EXPECT_EQ(status.value("DataSourceLoaded"), "false");
    EXPECT_EQ(status.value("DataSourceProblem"), "no data source at " + missing);
    // A loaded source with an idle scanner gives 0 here, as in StatusShowsWhatTheAgentSees.
    EXPECT_EQ(status.value("ConnectionStatus"), "-1");

    // The agent is ended before its log is read, so the count covers its whole run, after at least
    // three ticks.
    perch::test::endChild(agent);
    const QString log = QString::fromUtf8(agent.readAllStandardError());
    EXPECT_EQ(log.count("no data source at " + missing), 1) << log.toStdString();
}

// Where the agent looks for its data source, first to last: the environment variable, the
// Info.plist key PerchDataSourcesFolder (absolute, or relative to the main application's bundle),
// the folder it was built for.
TEST_F(DiagnosticsTest, DataSourcesFolderOrder) {
    perch::test::setScanner(0, 0);
    const QString mainApp = tree.makeMainApp("Applications/PerchScan.app");
    // The three folders are absolute paths under the tree's root. makeBundle gets them relative to
    // it, hence the cut of the root's length plus one for the slash: with root /tmp/t,
    // /tmp/t/moved becomes moved.
    const QString beside = mainApp + "/Contents/Library/Data Sources";
    const QString elsewhere = tree.root() + "/opt/vendor/data-sources";
    const QString moved = tree.root() + "/moved";
    for (const QString& folder : {beside, elsewhere, moved})
        tree.makeBundle(QString(folder + "/PerchSimulator.ds").mid(tree.root().size() + 1),
                        perch::test::BundleTree::builtInfo(PERCH_SIMULATOR_DS),
                        PERCH_SIMULATOR_DS "/Contents/MacOS/PerchSimulator");
    struct Case {
        const char* name;
        perch::Value key; // Null: no key
        QString environment;
        QString folder;
        bool loaded;
    };
    // Relative keys start at the main application's bundle: from Applications/PerchScan.app,
    // ../../ leads to the tree's root and on to opt/vendor/data-sources. The expected folder ends
    // in one slash whether or not the key has one. An empty key or one of another type counts as
    // no key.
    const Case cases[] = {
        {"relative key", perch::Value("Contents/Library/Data Sources"), {}, beside + "/", true},
        {"relative key going up",
         perch::Value("../../opt/vendor/data-sources/"),
         {},
         elsewhere + "/",
         true},
        {"absolute key", perch::Value(elsewhere.toStdString()), {}, elsewhere + "/", true},
        {"environment before the key", perch::Value("Contents/Library/Data Sources"), moved,
         moved + "/", true},
        {"empty key", perch::Value(""), {}, PERCH_DATA_SOURCES_FOLDER, false},
        {"key that is no string", perch::Value(true), {}, PERCH_DATA_SOURCES_FOLDER, false},
        {"no key", perch::Value(perch::Null{}), {}, PERCH_DATA_SOURCES_FOLDER, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case writes the agent at the same path with another key, while the main application
        // around it stays.
        const QString agentPath =
            tree.makeAgent("Applications/PerchScan.app/Contents/Library/LoginItems/PerchAgent.app",
                           {{PERCH_DATA_SOURCES_FOLDER_KEY, c.key}});
        QProcessEnvironment environment = perch::test::agentEnvironment();
        // The variable goes before the key, so one inherited from the common test environment
        // would decide every case.
        environment.remove(PERCH_DATA_SOURCES_DIR_ENV);
        if (!c.environment.isEmpty())
            environment.insert(PERCH_DATA_SOURCES_DIR_ENV, c.environment);
        startAgent(agentPath, environment);
        const auto status = keyValueLines(agentStatus().out);
        EXPECT_EQ(status.value("DataSourcesFolder"), c.folder);
        // The built-in folder is the system's; whether it holds a simulator is not ours to say.
        if (c.loaded) {
            // Loading and connecting may finish after the agent's first answer, so both are
            // awaited, and within a single answer.
            EXPECT_TRUE(perch::test::waitFor(
                [] {
                    const auto now = keyValueLines(agentStatus().out);
                    return now.value("DataSourceLoaded") == "true" &&
                           now.value("ConnectionStatus") == "0";
                },
                5000));
        }
        // The next round waits for an answer under the same identifier; an agent still running
        // could give it with the old settings.
        perch::test::endChild(agent);
    }
}

// The timings the agent's Info.plist may set: whole milliseconds, as strings or integers; any
// other value keeps the shipped one and is logged.
TEST_F(DiagnosticsTest, TimingsFromInfoPlist) {
    perch::test::setScanner(0, 0);
    tree.makeMainApp("Applications/PerchScan.app");
    // expected holds PollInterval, DrainTime and LongestReplyWait in that order; logged is the
    // number of rejected values.
    struct Case {
        const char* name;
        perch::Value interval, drain, replyWait; // Null: no key
        QString expected[3];
        int logged;
    };
    const perch::Value none{perch::Null{}};
    // An absent key takes the shipped value silently, so the integers case expects 3000 for the
    // drain and no log line. A rejected value logs one line each, hence 3 where all are bad. A
    // reply wait of 60000 is a valid number and is lowered to 3000 without a log line.
    const Case cases[] = {
        {"strings",
         perch::Value("40"),
         perch::Value("250"),
         perch::Value("700"),
         {"40", "250", "700"},
         0},
        {"integers",
         perch::Value(perch::Integer{60}),
         none,
         perch::Value(perch::Integer{900}),
         {"60", "3000", "900"},
         0},
        {"zero, negative, not a number",
         perch::Value("0"),
         perch::Value("-5"),
         perch::Value("soon"),
         {"500", "3000", "3000"},
         3},
        {"fractions and true",
         perch::Value("0.5"),
         perch::Value(true),
         perch::Value(""),
         {"500", "3000", "3000"},
         3},
        {"a reply wait past the bound is the bound",
         none,
         none,
         perch::Value("60000"),
         {"500", "3000", "3000"},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString agentPath =
            tree.makeAgent("Applications/PerchScan.app/Contents/Library/LoginItems/PerchAgent.app",
                           {{"PerchPollInterval", c.interval},
                            {"PerchDrainTime", c.drain},
                            {"PerchLongestReplyWait", c.replyWait}});
        startAgent(agentPath);
        const auto status = keyValueLines(agentStatus().out);
        EXPECT_EQ(status.value("PollInterval"), c.expected[0]);
        EXPECT_EQ(status.value("DrainTime"), c.expected[1]);
        EXPECT_EQ(status.value("LongestReplyWait"), c.expected[2]);
        perch::test::endChild(agent);
        // Reading empties the buffer, so the next case counts only its own lines.
        const QString log = QString::fromUtf8(agent.readAllStandardError());
        EXPECT_EQ(log.count("perch.timings:"), c.logged) << log.toStdString();
    }
}

// No fixture, as no agent is needed. Exit code 1 means that nobody answered, 2 that the command
// line was wrong.
TEST(AgentStatusCommand, NoAgentAndBadArguments) {
    const auto none = agentStatus({"--id", "com.example.NoSuchAgent"});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_TRUE(none.err.startsWith("perchctl agent: no status from com.example.NoSuchAgent"))
        << none.err.toStdString();
    // In turn: no subcommand, an unknown one, --id without a value, a surplus argument, and an
    // empty identifier, which is refused like a missing one.
    for (const QStringList& arguments :
         {QStringList{}, QStringList{"state"}, QStringList{"status", "--id"},
          QStringList{"status", "extra"}, QStringList{"status", "--id", ""}}) {
        SCOPED_TRACE(arguments.join(" ").toStdString());
        // Called directly, because agentStatus would put "agent status" in front and could not
        // leave out or misspell the subcommand.
        const auto run =
            perch::test::runToEnd(perch::test::perchctlPath(), QStringList{"agent"} + arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.err.startsWith("usage: perchctl agent status"));
    }
}

} // namespace
