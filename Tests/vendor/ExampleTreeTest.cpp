// The example vendor tree (examples/), built and run with its own scripts against the built agent,
// on this test run's private bus: the steps of examples/README.md, so that they cannot rot.
#include "VendorSupport.h"

#include "ChildProcess.h"
#include "TestSupport.h"
#include "settings/JobRecord.h"
#include "settings/SettingsRecord.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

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
