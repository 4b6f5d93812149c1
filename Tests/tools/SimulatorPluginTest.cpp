// The simulated data source, loaded with dlopen from its built bundle, reading state files.
#include "ToolsSupport.h"

#include "platform/core/Bundle.h"

#include <QDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace perch::test {
namespace {

// The reading expected for a missing file and for one that breaks the format: connection -1,
// button 0.
constexpr Reading kUnplugged{-1, 0};

class SimulatorPluginTest : public SimulatorStateTest {};

TEST_F(SimulatorPluginTest, BundleNamesTheSimulatorAndItsExecutable) {
    const auto bundle = Bundle::withPath(PERCH_SIMULATOR_DS);
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->bundleIdentifier(), "org.perch.PerchSimulator");
    const Value* name = bundle->objectForInfoDictionaryKey("CFBundleName");
    ASSERT_NE(name, nullptr);
    // Pointee follows the pointer asString() returns and fails on a null one, so no separate check
    // is needed.
    EXPECT_THAT(name->asString(), ::testing::Pointee(std::string("PerchSimulator")));
    EXPECT_EQ(bundle->executablePath(),
              std::string(PERCH_SIMULATOR_DS) + "/Contents/MacOS/PerchSimulator");
}

// The dynamic symbol table is what dlsym searches. With -P, nm prints the symbol's name as the
// first field of each line, so section 0 is the name; any further exported symbol makes the lists
// differ.
TEST_F(SimulatorPluginTest, ExportsOnlyTheButtonStatusFunction) {
    const ProcessRun nm =
        runToEnd(QStringLiteral("nm"),
                 {QStringLiteral("-D"), QStringLiteral("--defined-only"), QStringLiteral("-P"),
                  QStringLiteral(PERCH_SIMULATOR_DS "/Contents/MacOS/PerchSimulator")});
    ASSERT_EQ(nm.exitCode, 0) << nm.err.toStdString();
    QStringList names;
    for (const QString& line : nm.out.split(u'\n', Qt::SkipEmptyParts))
        names << line.section(u' ', 0, 0);
    EXPECT_EQ(names, QStringList{QStringLiteral("GetZBButtonStatus")});
}

TEST_F(SimulatorPluginTest, NoFileReadsUnplugged) {
    // Both start at a value other than 0, so the zeros below prove that the function wrote them.
    std::uint32_t button = 0xFFFF;
    std::uint32_t location = 0xFFFF;
    EXPECT_EQ(simulatorFunction()(&button, &location), -1);
    EXPECT_EQ(button, 0u);
    EXPECT_EQ(location, 0u);
}

// Either pointer may be null: the return value still carries the connection, and the button is
// stored when only the location is missing.
TEST_F(SimulatorPluginTest, MissingReferencesAreNotWrittenThrough) {
    writeState("connection=3\nbutton=9\n");
    std::uint32_t button = 0;
    EXPECT_EQ(simulatorFunction()(nullptr, nullptr), 3);
    EXPECT_EQ(simulatorFunction()(&button, nullptr), 3);
    EXPECT_EQ(button, 9u);
}

// A state file's exact bytes and the reading they must give; the name is what a failing case
// prints.
struct FileCase {
    const char* name;
    QByteArray content;
    Reading expected;
};

void PrintTo(const FileCase& fileCase, std::ostream* os) { *os << fileCase.name; }

class SimulatorFileTest : public SimulatorPluginTest,
                          public ::testing::WithParamInterface<FileCase> {};

TEST_P(SimulatorFileTest, ReadsTheStateOrUnplugged) {
    writeState(GetParam().content);
    EXPECT_EQ(readSimulator(), GetParam().expected);
}

// The format is strict: both keys once each and no others, in either order, with blank lines
// ignored and no spaces around the values. One violation makes the whole reading unplugged, even
// when the other line is valid. The size limit is 256 bytes: the two lines take 13 + 9 = 22, so
// 256 - 22 = 234 added newlines just fit, while 257 - 22 = 235 are one too many. An unplugged
// scanner may still show a button, as {-1, 4} does.
INSTANTIATE_TEST_SUITE_P(
    Files, SimulatorFileTest,
    ::testing::Values(
        FileCase{"plugged", "connection=0\nbutton=0\n", {0, 0}},
        FileCase{"pressed", "connection=0\nbutton=1\n", {0, 1}},
        FileCase{"any order, no final newline", "button=7\nconnection=3", {3, 7}},
        FileCase{"empty lines", "\nconnection=5\n\n\nbutton=2\n\n", {5, 2}},
        FileCase{
            "extremes", "connection=-2147483648\nbutton=4294967295\n", {INT32_MIN, UINT32_MAX}},
        FileCase{"unplugged but pressed", "connection=-1\nbutton=4\n", {-1, 4}},
        FileCase{"empty", "", kUnplugged}, FileCase{"garbage", "scanner is plugged in", kUnplugged},
        FileCase{"button missing", "connection=0\n", kUnplugged},
        FileCase{"connection missing", "button=1\n", kUnplugged},
        FileCase{"unknown key", "connection=0\nbutton=1\nlocation=2\n", kUnplugged},
        FileCase{"key twice", "connection=0\nbutton=1\nbutton=2\n", kUnplugged},
        FileCase{"no value", "connection=\nbutton=1\n", kUnplugged},
        FileCase{"not a number", "connection=zero\nbutton=1\n", kUnplugged},
        FileCase{"trailing junk", "connection=0x\nbutton=1\n", kUnplugged},
        FileCase{"spaces", "connection = 0\nbutton = 1\n", kUnplugged},
        FileCase{"carriage returns", "connection=0\r\nbutton=1\r\n", kUnplugged},
        FileCase{"negative button", "connection=0\nbutton=-1\n", kUnplugged},
        FileCase{"connection too big", "connection=2147483648\nbutton=0\n", kUnplugged},
        FileCase{"button too big", "connection=0\nbutton=4294967296\n", kUnplugged},
        FileCase{"embedded NUL", QByteArray("connection=0\0\nbutton=1\n", 24), kUnplugged},
        FileCase{"largest read", "connection=0\nbutton=1\n" + QByteArray(256 - 22, '\n'), {0, 1}},
        FileCase{"one byte too large", "connection=0\nbutton=1\n" + QByteArray(257 - 22, '\n'),
                 kUnplugged},
        FileCase{"huge", "connection=0\nbutton=1\n" + QByteArray(8 * 1024 * 1024, '\n'),
                 kUnplugged}));

// A folder may open for reading on Linux but yields no content, so it has to count as an unusable
// state file.
TEST_F(SimulatorPluginTest, FolderAtThePathReadsUnplugged) {
    ASSERT_TRUE(QDir().mkdir(mStatePath));
    EXPECT_EQ(readSimulator(), kUnplugged);
}

// Opening a FIFO for reading normally blocks until a writer opens it. None ever does here, so a
// data source that waited would hang this test instead of failing it.
TEST_F(SimulatorPluginTest, FifoAtThePathReadsUnpluggedWithoutWaitingForAWriter) {
    ASSERT_EQ(mkfifo(mStatePath.toLocal8Bit().constData(), 0600), 0);
    EXPECT_EQ(readSimulator(), kUnplugged);
}

} // namespace
} // namespace perch::test
