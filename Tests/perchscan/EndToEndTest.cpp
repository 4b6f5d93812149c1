// The whole road with real processes: a press of the scanner's button, read by the agent through
// PerchSANE.ds over the real libsane and the project's test backend, starts PerchScan from its
// bundle; PerchScan switches the agent's watching off, scans its first-scan job from that
// scanner, and a PDF lands in the job's folder; watching is switched on again.
#include "SaneTestBackend.h"

#include "AgentProcess.h"
#include "BundleTree.h"
#include "ChildProcess.h"
#include "MainAppLog.h"
#include "ScopedEnvironment.h"
#include "TestSupport.h"

#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

namespace perch::test {
namespace {

constexpr int kPatienceMs = 60000;

TEST(EndToEnd, ButtonPressEndsAsAPdfInTheFirstScanJobsFolder) {
    SaneTestBackend backend;
    backend.setDevices("device a\noption scan bool\npages 1\n");
    const ScopedEnvironment device("PERCH_SANE_DEVICE", QStringLiteral("perchtest:a"));
    BundleTree tree;
    MainAppLog log;
    const QString built = QStringLiteral(PERCH_SCAN_APP);
    tree.makeBundle(QStringLiteral("Applications/PerchScan.app"), BundleTree::builtInfo(built),
                    built + QStringLiteral("/Contents/MacOS/PerchScan"),
                    built + QStringLiteral("/Contents/Resources"));
    const QString agentPath = tree.makeAgent(
        QStringLiteral("Applications/PerchScan.app/Contents/Library/LoginItems/PerchAgent.app"),
        {{"QMDataSourceName", Value("PerchSANE.ds")}});
    QProcess agent;
    ASSERT_TRUE(startAgentProcess(agent, agentPath));
    ASSERT_TRUE(waitFor(agentOwnsItsName, kPatienceMs));
    ASSERT_TRUE(waitFor([&] { return backend.log().contains("open a"); }, kPatienceMs));

    backend.setDevices("device a\noption scan bool\npress scan\npages 1\n");
    ASSERT_TRUE(log.waitForLine(QStringLiteral("launch type=2 data=1"), kPatienceMs))
        << log.lines().join(u'\n').toStdString();
    backend.setDevices("device a\noption scan bool\npages 1\n");
    ASSERT_TRUE(
        waitFor([&] { return !log.lines().filter(QStringLiteral("job -1 document: ")).isEmpty(); },
                kPatienceMs))
        << log.lines().join(u'\n').toStdString();
    const QString document = log.lines()
                                 .filter(QStringLiteral("job -1 document: "))
                                 .first()
                                 .mid(QStringLiteral("job -1 document: ").size());
    // The default first-scan job: a PDF in Documents/Scans.
    EXPECT_EQ(QFileInfo(document).path(), homeDir() + QStringLiteral("/Documents/Scans"));
    EXPECT_TRUE(document.endsWith(QStringLiteral(".pdf")));
    QProcess pdfinfo;
    pdfinfo.start(QStringLiteral("pdfinfo"), {document});
    ASSERT_TRUE(pdfinfo.waitForFinished(30000));
    EXPECT_TRUE(
        QString::fromUtf8(pdfinfo.readAllStandardOutput()).simplified().contains(u"Pages: 1"));

    // Watching off while it scanned, on again after, in that order.
    ASSERT_TRUE(
        log.waitForLine(QStringLiteral("sent evCT/Timr Parm:long:1 status=0"), kPatienceMs));
    const QStringList lines = log.lines();
    const auto off = lines.indexOf(QStringLiteral("sent evCT/Timr Parm:long:0 status=0"));
    const auto scanned = lines.indexOf(QStringLiteral("job -1 document: ") + document);
    const auto on = lines.indexOf(QStringLiteral("sent evCT/Timr Parm:long:1 status=0"));
    EXPECT_GE(off, 0);
    EXPECT_GT(scanned, off);
    EXPECT_GT(on, scanned);

    // Started for the press, PerchScan quits once its job is done.
    EXPECT_TRUE(log.waitForLine(QStringLiteral("quit"), kPatienceMs))
        << log.lines().join(u'\n').toStdString();

    agent.terminate();
    EXPECT_TRUE(endsWithStatusZero(agent, kPatienceMs));
}

} // namespace
} // namespace perch::test
