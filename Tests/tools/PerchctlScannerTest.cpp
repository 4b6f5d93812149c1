// `perchctl scanner`, run as a process, seen through the simulated data source loaded with dlopen.
#include "ToolsSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace perch::test {
namespace {

using ::testing::HasSubstr;

// Builds the text both `perchctl scanner status` and the state file are compared with: {0, 42}
// gives "connection=0" and "button=42", each ending in a newline.
QString statusText(const Reading& reading) {
    return QStringLiteral("connection=%1\nbutton=%2\n").arg(reading.connection).arg(reading.button);
}

ProcessRun perchctl(const QStringList& arguments) { return runToEnd(perchctlPath(), arguments); }

class PerchctlScannerTest : public SimulatorStateTest {};

TEST_F(PerchctlScannerTest, EachCommandChangesWhatTheDataSourceReports) {
    struct Step {
        QStringList arguments;
        Reading expected;
    };
    // The steps build on each other, as the state file carries over from one to the next. After
    // connection 3 and the largest button, plug sets the connection to 0 and keeps the button,
    // whereas unplug gives {-1, 0} and so clears it. A press while unplugged is kept too: press 5
    // gives {-1, 5}, and connection 0 then shows {0, 5}. The large numbers are the exact limits of
    // the signed connection and the unsigned button.
    const Step steps[] = {
        {{"plug"}, {0, 0}},
        {{"press"}, {0, 1}},
        {{"press", "42"}, {0, 42}},
        {{"release"}, {0, 0}},
        {{"connection", "3"}, {3, 0}},
        {{"press", "4294967295"}, {3, UINT32_MAX}},
        {{"plug"}, {0, UINT32_MAX}},
        {{"connection", "-2147483648"}, {INT32_MIN, UINT32_MAX}},
        {{"connection", "2147483647"}, {INT32_MAX, UINT32_MAX}},
        {{"unplug"}, {-1, 0}},
        {{"press", "5"}, {-1, 5}},
        {{"connection", "0"}, {0, 5}},
    };
    // Nothing has been written yet, so status has to report the unplugged reading and still
    // succeed.
    const ProcessRun initial = perchctl({"scanner", "status"});
    EXPECT_EQ(initial.exitCode, 0);
    EXPECT_EQ(initial.out, statusText({-1, 0}));
    for (const Step& step : steps) {
        SCOPED_TRACE(step.arguments.join(u' ').toStdString());
        const ProcessRun run = perchctl(QStringList{"scanner"} + step.arguments);
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
        // Each step is read twice, by the data source loaded into this process and by a new
        // perchctl process, so the two readers cannot drift apart unnoticed.
        EXPECT_EQ(readSimulator(), step.expected);
        const ProcessRun status = perchctl({"scanner", "status"});
        EXPECT_EQ(status.exitCode, 0);
        EXPECT_EQ(status.out, statusText(step.expected));
    }
}

TEST_F(PerchctlScannerTest, BadArgumentsPrintTheUsageAndChangeNothing) {
    // Starts from {-1, 7}, a state that differs from the unplugged default, so a bad command that
    // reset or removed the file would show.
    ASSERT_EQ(perchctl({"scanner", "press", "7"}).exitCode, 0);
    const QByteArray before = stateFileContent();
    // Several numbers lie one step outside their range: 4294967296 is one above the largest 32-bit
    // unsigned value, 2147483648 and -2147483649 are one beyond the signed limits. Press 0 is
    // refused as well, although 0 is the reading after release. The commands are case-sensitive,
    // so "Scanner" is unknown.
    const QStringList cases[] = {
        {},
        {"scanner"},
        {"scanner", "bogus"},
        {"scanner", "plug", "1"},
        {"scanner", "unplug", "now"},
        {"scanner", "release", "1"},
        {"scanner", "status", "now"},
        {"scanner", "press", "0"},
        {"scanner", "press", "-1"},
        {"scanner", "press", "one"},
        {"scanner", "press", "4294967296"},
        {"scanner", "press", "1", "2"},
        {"scanner", "connection"},
        {"scanner", "connection", "2147483648"},
        {"scanner", "connection", "-2147483649"},
        {"scanner", "connection", "1.5"},
        {"scanner", "connection", "1", "2"},
        {"bogus"},
        {"Scanner", "plug"},
    };
    for (const QStringList& arguments : cases) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        const ProcessRun run = perchctl(arguments);
        EXPECT_FALSE(run.crashed);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_THAT(run.err.toStdString(), HasSubstr("usage: perchctl"));
        // Compares the raw bytes, which also catches a rewrite that would read back as the same
        // state.
        EXPECT_EQ(stateFileContent(), before);
    }
    EXPECT_EQ(readSimulator(), (Reading{-1, 7}));
}

// Help that was asked for is a success on standard output; the same word "usage" after bad
// arguments goes to standard error with exit code 2.
TEST_F(PerchctlScannerTest, HelpGoesToStandardOutput) {
    const ProcessRun run = perchctl({"--help"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_THAT(run.out.toStdString(), HasSubstr("scanner"));
}

TEST_F(PerchctlScannerTest, MalformedStateIsReplacedFromUnplugged) {
    // One bad line spoils the whole file: the valid connection=0 is not kept, so status shows -1.
    // The press then starts from unplugged and gives {-1, 2}, not {0, 2}.
    writeState("connection=0\nbutton=banana\n");
    EXPECT_EQ(perchctl({"scanner", "status"}).out, statusText({-1, 0}));
    ASSERT_EQ(perchctl({"scanner", "press", "2"}).exitCode, 0);
    EXPECT_EQ(readSimulator(), (Reading{-1, 2}));
}

TEST_F(PerchctlScannerTest, UnwritablePlaceFailsWithAReason) {
    // A plain file used as a folder makes the path below it impossible to create, whatever rights
    // the user running the tests has.
    const QString blocker = mFolder.filePath(QStringLiteral("file"));
    {
        QFile file(blocker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const ScopedEnvironment inside("PERCH_SIM_STATE", blocker + QStringLiteral("/state"));
    const ProcessRun run = perchctl({"scanner", "plug"});
    EXPECT_FALSE(run.crashed);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.err.toStdString(), HasSubstr(blocker.toStdString()));
    EXPECT_EQ(readSimulator(), (Reading{-1, 0}));
}

// While perchctl replaces the file, every reading shows the old state or the new one, never a
// half-written file (which would read as unplugged), and no temporary file is left behind.
TEST_F(PerchctlScannerTest, ReplacesTheFileInOneStep) {
    ASSERT_EQ(perchctl({"scanner", "plug"}).exitCode, 0);
    ASSERT_EQ(perchctl({"scanner", "press", "1"}).exitCode, 0);
    int readings = 0;
    for (int round = 0; round < 20; ++round) {
        QProcess writer;
        // Even rounds write 2 and odd rounds 1. With 1 as the starting value, every round changes
        // the button, so each replacement goes from one known value to the other.
        writer.start(perchctlPath(), {"scanner", "press", round % 2 ? "1" : "2"});
        ASSERT_TRUE(writer.waitForStarted());
        // A timeout of 0 only asks whether the process has ended, so the loop keeps reading while
        // perchctl works.
        while (!writer.waitForFinished(0)) {
            const Reading reading = readSimulator();
            ++readings;
            ASSERT_EQ(reading.connection, 0);
            ASSERT_THAT(reading.button, ::testing::AnyOf(1u, 2u));
        }
        ASSERT_EQ(writer.exitCode(), 0);
    }
    // Without a single reading during the writes, the loop's checks would have passed without
    // testing anything.
    EXPECT_GT(readings, 0);
    // Hidden files are listed too, so a leftover temporary file with a leading dot would be found.
    EXPECT_EQ(QDir(mFolder.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("state")});
}

// Where the state lives when the environment names no file, seen from both sides.
TEST(PerchctlStatePlaceTest, DefaultPlacesAreSharedByToolAndDataSource) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString runtime = root.filePath(QStringLiteral("runtime"));
    const QString cache = root.filePath(QStringLiteral("cache"));
    const QString home = root.filePath(QStringLiteral("home"));
    // The runtime and home folders are made, but not the cache folder or home's .cache: perchctl
    // has to create those itself for the later places to work.
    ASSERT_TRUE(QDir().mkpath(runtime));
    ASSERT_TRUE(QDir().mkpath(home));
    struct Place {
        std::optional<QString> explicitFile, runtimeDir, cacheDir, homeDir;
        QString expectedFile;
    };
    const QString chosen = root.filePath(QStringLiteral("chosen.state"));
    // Each row takes away the place that won in the row before, which shows the order:
    // PERCH_SIM_STATE, XDG_RUNTIME_DIR, XDG_CACHE_HOME, then .cache below HOME. The places further
    // down stay set, so a wrong order would put the file elsewhere.
    const Place places[] = {
        {chosen, runtime, cache, home, chosen},
        {std::nullopt, runtime, cache, home, runtime + "/perch-simulator.state"},
        {std::nullopt, std::nullopt, cache, home, cache + "/perch-simulator.state"},
        {std::nullopt, std::nullopt, std::nullopt, home, home + "/.cache/perch-simulator.state"},
    };
    std::uint32_t press = 10;
    for (const Place& place : places) {
        SCOPED_TRACE(place.expectedFile.toStdString());
        // Clears what earlier rounds left, so the existence check at the end speaks of this round
        // alone.
        for (const Place& other : places)
            QFile::remove(other.expectedFile);
        // These four last for one round. The perchctl process inherits them, and the data source
        // in this process sees them as well.
        const ScopedEnvironment explicitFile("PERCH_SIM_STATE", place.explicitFile);
        const ScopedEnvironment runtimeDir("XDG_RUNTIME_DIR", place.runtimeDir);
        const ScopedEnvironment cacheDir("XDG_CACHE_HOME", place.cacheDir);
        const ScopedEnvironment homeDir("HOME", place.homeDir);
        // A different button each round, from 11 to 14, so a value left from another round cannot
        // pass for this one.
        ++press;
        const ProcessRun run = perchctl({"scanner", "press", QString::number(press)});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        QFile file(place.expectedFile);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(file.readAll()), statusText({-1, press}));
        EXPECT_EQ(readSimulator(), (Reading{-1, press}));
        // Exactly one place may hold a file: the expected one exists and none of the others do.
        for (const Place& other : places)
            EXPECT_EQ(QFile::exists(other.expectedFile), other.expectedFile == place.expectedFile)
                << other.expectedFile.toStdString();
    }
}

// Reading and writing differ when no place can be worked out: reading falls back to unplugged,
// while plug fails with exit code 1 and names the variable that would help.
TEST(PerchctlStatePlaceTest, NoPlaceAtAllReadsUnpluggedAndRefusesToWrite) {
    const ScopedEnvironment explicitFile("PERCH_SIM_STATE", std::nullopt);
    const ScopedEnvironment runtimeDir("XDG_RUNTIME_DIR", std::nullopt);
    const ScopedEnvironment cacheDir("XDG_CACHE_HOME", std::nullopt);
    const ScopedEnvironment homeDir("HOME", std::nullopt);
    EXPECT_EQ(readSimulator(), (Reading{-1, 0}));
    const ProcessRun run = perchctl({"scanner", "plug"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.err.toStdString(), HasSubstr("PERCH_SIM_STATE"));
}

} // namespace
} // namespace perch::test
