// PerchScan: its bundle, and the process started from it.
#include "TestSupport.h"

#include "platform/core/Bundle.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>

namespace perch::test {
namespace {

using ::testing::HasSubstr;

// A missing key and a value that is no string both give "<missing>", so the comparison fails with
// a readable text and no null pointer is followed.
std::string infoString(const Bundle& bundle, const std::string& key) {
    const Value* value = bundle.objectForInfoDictionaryKey(key);
    return value && value->asString() ? *value->asString() : std::string("<missing>");
}

TEST(PerchScanBundleTest, CarriesWhatTheAgentReadsFromTheMainApplication) {
    const auto bundle = Bundle::withPath(PERCH_SCAN_APP);
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->bundleIdentifier(), "org.perch.PerchScan");
    EXPECT_EQ(bundle->executablePath(), std::string(PERCH_SCAN_APP) + "/Contents/MacOS/PerchScan");
    EXPECT_EQ(infoString(*bundle, "CFBundleName"), "PerchScan");
    EXPECT_EQ(infoString(*bundle, "QMVersion"), "Version ");
    // MatchesRegex has to match the whole string: 1.2.3 passes, 1.2 does not.
    EXPECT_THAT(infoString(*bundle, "CFBundleShortVersionString"),
                ::testing::MatchesRegex("[0-9]+\\.[0-9]+\\.[0-9]+"));
    EXPECT_THAT(infoString(*bundle, "NSHumanReadableCopyright"), HasSubstr("Copyright"));
    // The icon's name from the bundle's information is resolved to a path, which must then exist
    // on disk.
    const auto icon = bundle->pathForResource(infoString(*bundle, "CFBundleIconFile"));
    ASSERT_TRUE(icon);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(*icon)));
}

// The parameter is the signal that ends the process, so each test runs once for each signal.
class PerchScanProcessTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { ASSERT_TRUE(mFolder.isValid()); }

    void start(const QString& logPath) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PERCH_SCAN_LOG"), logPath);
        mProcess.setProcessEnvironment(env);
        mProcess.start(QStringLiteral(PERCH_SCAN_APP "/Contents/MacOS/PerchScan"), {});
        ASSERT_TRUE(mProcess.waitForStarted());
    }

    // Sends signalNumber and expects the process to end normally with status 0.
    void expectCleanQuitOn(int signalNumber) {
        ASSERT_EQ(::kill(static_cast<pid_t>(mProcess.processId()), signalNumber), 0);
        ASSERT_TRUE(mProcess.waitForFinished(10000));
        // The signal has to be handled: death by the signal itself would be reported as CrashExit.
        EXPECT_EQ(mProcess.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(mProcess.exitCode(), 0);
    }

    QStringList logLines() const {
        QFile file(mLogPath);
        // Before PerchScan has created its log the list is empty, so a caller can poll from the
        // start.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    QTemporaryDir mFolder;
    // Initialised from mFolder, so it must stay declared after it.
    QString mLogPath = mFolder.filePath(QStringLiteral("scan.log"));
    QProcess mProcess;
};

// No agent runs here: the status query finds nobody owning the agent's name (-600).
TEST_P(PerchScanProcessTest, LogsItsStartAndQuitsCleanlyOnTheSignal) {
    start(mLogPath);
    const QStringList started{QStringLiteral("started pid=%1").arg(mProcess.processId()),
                              QStringLiteral("status query failed: status=-600")};
    // The whole list is compared, so an extra line or another order fails as well.
    ASSERT_TRUE(waitFor([&] { return logLines() == started; }))
        << logLines().join(u'|').toStdString();
    expectCleanQuitOn(GetParam());
    EXPECT_EQ(logLines(), started + QStringList{QStringLiteral("quit")});
}

TEST_P(PerchScanProcessTest, UnwritableLogIsReportedAndDoesNotStopIt) {
    // A directory cannot be opened as a file for writing, so each attempt to log fails.
    start(mFolder.path());
    const QByteArray complaint = "cannot write the log " + mFolder.path().toUtf8();
    QByteArray errors;
    ASSERT_TRUE(waitFor([&] {
        // Each read returns only what is new, so the pieces are joined before counting; a
        // complaint may be split between two reads.
        errors += mProcess.readAllStandardError();
        return errors.count(complaint) == 2;
    }));
    expectCleanQuitOn(GetParam());
    // Collects what was written between the last poll and the end of the process.
    errors += mProcess.readAllStandardError();
    // One complaint for the start, one for the failed status query, one for the quit.
    EXPECT_EQ(errors.count(complaint), 3) << errors.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Signals, PerchScanProcessTest, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& signalInfo) {
                             // Names the runs after their signals, as in
                             // Signals/PerchScanProcessTest.UnwritableLogIsReportedAndDoesNotStopIt/SIGINT,
                             // instead of by index.
                             return std::string(signalInfo.param == SIGTERM ? "SIGTERM" : "SIGINT");
                         });

} // namespace
} // namespace perch::test
