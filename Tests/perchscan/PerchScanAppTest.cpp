// PerchScan as a process, started from its bundle with no agent, told what to do with the events
// the agent sends (perchctl send) and scanning from the project's SANE test backend: what it
// writes, what it tells the desktop's notification server, and what it keeps when a job fails or
// it is told to quit.
#include "MailPortal.h"
#include "NotificationServer.h"
#include "SaneTestBackend.h"

#include "BundleTree.h"
#include "ChildProcess.h"
#include "MainAppLog.h"
#include "RunIdentifiers.h"
#include "ScopedEnvironment.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include <unistd.h>

namespace perch::test {
namespace {

using ::testing::HasSubstr;

// The upper limit, in milliseconds, of each single wait on the process, its log, the backend or
// the notifications.
constexpr int kPatienceMs = 30000;

// Both %1 marks take the number; kind and folder then go in together, so a percent sign in the
// folder's path is not taken for a mark. The folder is put into the JSON unescaped, so its path
// must hold no quote or backslash. The {n} stays for PerchScan to fill in, as in Scan 001.
QByteArray job(int number, const char* kind, const QString& folder) {
    return QStringLiteral(
               R"({"number": %1, "title": "Job %1", "picture": "",
                   "scan": {"device": "perchtest:f", "source": "feeder", "mode": "grey",
                            "resolution": 100, "pageSize": "a4"},
                   "destination": {"kind": "%2", "folder": "%3", "fileName": "Scan {n}",
                                   "format": "pdf", "application": ""}})")
        .arg(number)
        .arg(QLatin1String(kind), folder)
        .toUtf8();
}

// The notification server, the scanner and the jobs file are ready before a test calls start(), so
// a test can still change the devices or the jobs file first.
class PerchScanAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start());
        backend.setDevices("device f\npages 2\n");
        jobsFile = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                   QStringLiteral("/perch/perchscan-jobs.json");
        // Opening a QFile for writing does not create its directory, so the directory has to be
        // made first.
        QDir().mkpath(QFileInfo(jobsFile).path());
        // The three jobs differ only in number, title and kind of destination; a test picks one by
        // the number in the event it sends.
        writeJobs("{\"version\": 1, \"startWhenPluggedIn\": false, \"keepAgentAtLogin\": true, "
                  "\"jobs\": [" +
                  job(1, "folder", folder.path()) + ", " + job(2, "email", folder.path()) + ", " +
                  job(3, "print", folder.path()) + "]}");
    }
    // Ends the process while the bus server, the backend and the temporary folders it uses still
    // exist.
    void TearDown() override { endChild(scanApp); }

    void writeJobs(const QByteArray& text) {
        // Truncating lets a test replace the jobs that SetUp wrote. The file is closed, and so
        // flushed, when this returns, before PerchScan is started.
        QFile file(jobsFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

    // Starts PerchScan; no agent answers its status query.
    void start(const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
        scanApp.setProcessEnvironment(environment);
        scanApp.setProcessChannelMode(QProcess::ForwardedChannels);
        scanApp.start(tree.makeScanApp(QStringLiteral("PerchScan.app")) +
                          QStringLiteral("/Contents/MacOS/PerchScan"),
                      {});
        ASSERT_TRUE(scanApp.waitForStarted());
        // This line shows that PerchScan has got past its start, so a test sends its events only
        // after it.
        ASSERT_TRUE(
            log.waitForLine(QStringLiteral("status query failed: status=-600"), kPatienceMs));
    }

    // The environment with an xdg-email first on the PATH that writes its arguments, one a line,
    // to xdgEmailArguments().
    QProcessEnvironment withRecordingXdgEmail() {
        QFile script(bin.filePath(QStringLiteral("xdg-email")));
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        // Only the %1 is filled in, since arg() leaves the %s of printf alone. The single quotes
        // around the path keep the shell from splitting it.
        script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\n")
                         .arg(xdgEmailArguments())
                         .toUtf8());
        // Closing writes out the buffered text and lets the script be run; Linux refuses to
        // execute a file that is still open for writing.
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The old PATH stays behind the new folder, so other programs are still found.
        environment.insert(QStringLiteral("PATH"),
                           bin.path() + u':' + environment.value(QStringLiteral("PATH")));
        return environment;
    }
    // Nothing but the script creates this file, so its absence shows that xdg-email was not run.
    QString xdgEmailArguments() const { return bin.filePath(QStringLiteral("arguments")); }

    void send(const QStringList& event) {
        // Exit code 0 tells only that perchctl did its part. What the event causes comes later, so
        // callers go on to wait for a notification, a backend log line or the end of the process.
        const ProcessRun run =
            perchctlSend(QStringList{QStringLiteral("--no-wait"), mainAppIdentifier()} + event);
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    }

    // Any notification recorded so far counts, also one from an earlier job. A second run of the
    // same job therefore cannot be awaited by its summary.
    bool notified(const QString& summary) {
        return waitFor(
            [&] {
                for (const auto& shown : server.shown())
                    if (shown.summary == summary)
                        return true;
                return false;
            },
            kPatienceMs);
    }
    NotificationServer::Shown shown(const QString& summary) const {
        for (const auto& s : server.shown())
            if (s.summary == summary)
                return s;
        // With no match the id is 0, which the server never gives out, and the texts are empty.
        return {};
    }

    // Takes the path from the first matching log line, so after several runs of a job it still
    // gives the first document. The text is cut by the mark's length, which relies on the mark
    // opening the line. Without a match the result is empty.
    QString document(int jobNumber) const {
        const QString mark = QStringLiteral("job %1 document: ").arg(jobNumber);
        const QStringList lines = log.lines().filter(mark);
        return lines.isEmpty() ? QString() : lines.first().mid(mark.size());
    }

    QString pages(const QString& pdf) {
        const ProcessRun info = runToEnd(QStringLiteral("pdfinfo"), {pdf});
        for (const QString& line : info.out.split(u'\n'))
            if (line.startsWith(QLatin1String("Pages:")))
                return line.mid(6).trimmed();
        return {};
    }

    // Starts job 1 on a backend that hangs on page 2, quits PerchScan with quit, and checks that
    // it ends and keeps page 1.
    void quitWhileTheBackendHangs(const std::function<void()>& quit) {
        backend.setDevices("device f\npages 5\nhang-scan 2\n");
        start();
        send({QStringLiteral("thZB"), QStringLiteral("Scan"), QStringLiteral("Parm:long:1")});
        // The backend logs a start for each page, so the second one means page 1 has been read and
        // page 2 is the one hanging. Quitting sooner could leave no page to keep.
        ASSERT_TRUE(
            waitFor([&] { return backend.log().filter(QStringLiteral("start f")).size() == 2; },
                    kPatienceMs));
        quit();
        ASSERT_TRUE(scanApp.waitForFinished(kPatienceMs));
        // A process killed by a signal it does not handle would give CrashExit here.
        EXPECT_EQ(scanApp.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(scanApp.exitCode(), 0);
        EXPECT_TRUE(log.lines().contains(
            QStringLiteral("the scanner did not let go; its scan is left unfinished")));
        EXPECT_EQ(pages(folder.filePath(QStringLiteral("Scan 001.pdf"))), QStringLiteral("1"));
        // Hidden files are listed too, so a partial file left behind would fail this.
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("Scan 001.pdf")});
        // The hang is lifted only after the process has ended, so the checks above hold for a
        // backend that never answered.
        backend.setDevices("device f\npages 5\n");
    }

    NotificationServer server;
    SaneTestBackend backend;
    BundleTree tree;
    MainAppLog log;
    QTemporaryDir folder;
    QTemporaryDir bin; // programs that stand in for the desktop's
    QString jobsFile;
    QProcess scanApp;
};

TEST_F(PerchScanAppTest, JobFromTheMenuEndsAsADocumentAndANotificationWithActions) {
    start();
    send({QStringLiteral("thZB"), QStringLiteral("Scan"), QStringLiteral("Parm:long:1")});
    ASSERT_TRUE(notified(QStringLiteral("Job 1 is done"))) << log.lines().join(u'\n').toStdString();
    const auto done = shown(QStringLiteral("Job 1 is done"));
    // The two pages are those of the device set in SetUp.
    EXPECT_EQ(done.body, QStringLiteral("2 pages kept in %1.").arg(folder.path()));
    // The list alternates the key sent back on a click and the label shown, so four strings make
    // two actions.
    EXPECT_EQ(done.actions,
              (QStringList{QStringLiteral("open"), QStringLiteral("Open"),
                           QStringLiteral("show-folder"), QStringLiteral("Show in folder")}));
    EXPECT_EQ(document(1), folder.filePath(QStringLiteral("Scan 001.pdf")));
    EXPECT_EQ(pages(document(1)), QStringLiteral("2"));
}

// The notification's actions open the document or its folder with the desktop's default
// application for PDF documents and for folders (a desktop entry of the test's own, which
// records what it was given).
TEST_F(PerchScanAppTest, NotificationActionsOpenTheDocumentOrItsFolder) {
    // The record lies beside the scan folder and not in it, and the process id keeps test
    // processes apart.
    const QString opened = folder.filePath(QStringLiteral("../opened-%1").arg(::getpid()));
    const QString applications =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
        QStringLiteral("/applications");
    QDir().mkpath(applications);
    QFile entry(applications + QStringLiteral("/recorder.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    // The launcher puts the opened path in place of %f. The sh before it becomes $0, so the path
    // arrives as $1 and is appended as a line of its own. The arg() call replaces %1 and leaves %f
    // as it is.
    entry.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=Recorder\n"
                               "Exec=sh -c 'echo \"$1\" >> %1' sh %f\n"
                               "MimeType=application/pdf;inode/directory;\n")
                    .arg(opened)
                    .toUtf8());
    entry.close();
    QFile defaults(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                   QStringLiteral("/mimeapps.list"));
    ASSERT_TRUE(defaults.open(QIODevice::WriteOnly));
    defaults.write("[Default Applications]\napplication/pdf=recorder.desktop\n"
                   "inode/directory=recorder.desktop\n");
    defaults.close();

    start();
    send({QStringLiteral("thZB"), QStringLiteral("Scan"), QStringLiteral("Parm:long:1")});
    ASSERT_TRUE(notified(QStringLiteral("Job 1 is done")));
    const QString pdf = document(1);
    const uint id = shown(QStringLiteral("Job 1 is done")).id;
    // Waits until the path stands as a whole line in the record. Until the recorder has run, the
    // file cannot be opened and the check is simply tried again.
    const auto recorded = [&](const QString& path) {
        return waitFor(
            [&] {
                QFile file(opened);
                return file.open(QIODevice::ReadOnly) &&
                       QString::fromUtf8(file.readAll()).split(u'\n').contains(path);
            },
            kPatienceMs);
    };
    server.invoke(id, QStringLiteral("show-folder"));
    EXPECT_TRUE(recorded(folder.path()));
    // Clears the record, so the next check can only be met by the second action.
    QFile::remove(opened);

    // A second job, whose notification opens the document.
    send({QStringLiteral("thZB"), QStringLiteral("Scan"), QStringLiteral("Parm:long:1")});
    // The second notification has the same summary as the first, so the count is awaited; back()
    // is then the newer one.
    ASSERT_TRUE(waitFor([&] { return server.shown().size() == 2; }, kPatienceMs));
    server.invoke(server.shown().back().id, QStringLiteral("open"));
    // Scan 001.pdf is still in the folder, so the second document takes the next number.
    EXPECT_TRUE(recorded(folder.filePath(QStringLiteral("Scan 002.pdf"))));
    QFile::remove(opened);
    EXPECT_FALSE(pdf.isEmpty());
}

TEST_F(PerchScanAppTest, DamagedJobsFileIsReportedAndKeptAside) {
    // The JSON stops where the list of jobs should begin. It replaces the good file before
    // PerchScan reads it.
    writeJobs("{\"version\": 1, \"jobs\": ");
    start();
    ASSERT_TRUE(notified(QStringLiteral("PerchScan's jobs file is damaged")));
    EXPECT_THAT(shown(QStringLiteral("PerchScan's jobs file is damaged")).body.toStdString(),
                HasSubstr("It is kept as " + jobsFile.toStdString() + ".damaged-"));
    // The damaged file has been moved and not copied: the old name is free, and exactly one file
    // bears the new kind of name.
    EXPECT_FALSE(QFile::exists(jobsFile));
    const QStringList kept =
        QDir(QFileInfo(jobsFile).path()).entryList({QStringLiteral("*.damaged-*")});
    ASSERT_EQ(kept.size(), 1);
}

TEST_F(PerchScanAppTest, UnknownJobNumberIsReported) {
    start();
    // The fixture defines jobs 1 to 3 only.
    send({QStringLiteral("thZB"), QStringLiteral("Scan"), QStringLiteral("Parm:long:42")});
    ASSERT_TRUE(notified(QStringLiteral("PerchScan has no such job")));
    EXPECT_THAT(shown(QStringLiteral("PerchScan has no such job")).body.toStdString(),
                HasSubstr("42"));
}

TEST_F(PerchScanAppTest, MailJobAttachesTheDocumentInTheMailProgram) {
    start(withRecordingXdgEmail());
    send({QStringLiteral("thZB"), QStringLiteral("Scan"), QStringLiteral("Parm:long:2")});
    ASSERT_TRUE(notified(QStringLiteral("Job 2 is done")));
    QFile arguments(xdgEmailArguments());
    ASSERT_TRUE(arguments.open(QIODevice::ReadOnly));
    // The script writes one argument a line, so this equality also rules out further arguments.
    EXPECT_EQ(QString::fromUtf8(arguments.readAll()),
              QStringLiteral("--attach\n%1\n").arg(document(2)));
}

// Where the desktop has a mail portal, the document goes to it as a descriptor, and xdg-email is
// not run.
TEST_F(PerchScanAppTest, MailJobGoesThroughTheMailPortalWhereThereIsOne) {
    // The portal lives only in this test and takes its name before PerchScan starts; the other
    // mail tests run without it.
    perch::test::MailPortal portal;
    ASSERT_TRUE(portal.start());
    start(withRecordingXdgEmail());
    send({QStringLiteral("thZB"), QStringLiteral("Scan"), QStringLiteral("Parm:long:2")});
    ASSERT_TRUE(notified(QStringLiteral("Job 2 is done")));
    ASSERT_EQ(portal.mails().size(), 1u);
    ASSERT_EQ(portal.mails()[0].size(), 1u);
    QFile pdf(document(2));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    // The portal read these bytes from the descriptor, so they must equal the document kept on
    // disk.
    EXPECT_EQ(portal.mails()[0][0], pdf.readAll());
    EXPECT_FALSE(QFile::exists(xdgEmailArguments())); // xdg-email did not run
}

TEST_F(PerchScanAppTest, MissingMailProgramIsReportedAndTheDocumentKept) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The folder named here is never created, so no program can be found by name. PerchScan itself
    // is started by its path and does not need the PATH.
    environment.insert(QStringLiteral("PATH"), folder.filePath(QStringLiteral("empty")));
    start(environment);
    send({QStringLiteral("thZB"), QStringLiteral("Scan"), QStringLiteral("Parm:long:2")});
    const QString failed = QStringLiteral("Job 2: the document could not be handed on");
    ASSERT_TRUE(notified(failed)) << log.lines().join(u'\n').toStdString();
    EXPECT_THAT(shown(failed).body.toStdString(), HasSubstr("no mail program"));
    // A failed handing on must not cost the scan: the document is still in the job's folder with
    // both pages.
    EXPECT_EQ(document(2), folder.filePath(QStringLiteral("Scan 001.pdf")));
    EXPECT_EQ(pages(document(2)), QStringLiteral("2"));
}

// No printer here (no print server runs): the print job says so and keeps its document.
TEST_F(PerchScanAppTest, MissingPrinterIsReportedAndTheDocumentKept) {
    start();
    send({QStringLiteral("thZB"), QStringLiteral("Scan"), QStringLiteral("Parm:long:3")});
    const QString failed = QStringLiteral("Job 3: the document could not be handed on");
    ASSERT_TRUE(notified(failed)) << log.lines().join(u'\n').toStdString();
    EXPECT_THAT(shown(failed).body.toStdString(), HasSubstr("there is no printer"));
    EXPECT_EQ(pages(document(3)), QStringLiteral("2"));
}

TEST_F(PerchScanAppTest, QuitDuringAScanKeepsThePagesScannedSoFar) {
    backend.setDevices("device f\npages 5\nhang-scan 3\n");
    start();
    send({QStringLiteral("thZB"), QStringLiteral("Scan"), QStringLiteral("Parm:long:1")});
    // Three starts mean that pages 1 and 2 are complete and page 3 hangs.
    ASSERT_TRUE(waitFor([&] { return backend.log().filter(QStringLiteral("start f")).size() == 3; },
                        kPatienceMs));
    send({QStringLiteral("aevt"), QStringLiteral("quit")});
    // Lifts the hang after the quit was sent, so the backend can let go and the scan ends by an
    // ordinary cancel.
    backend.setDevices("device f\npages 5\n");
    ASSERT_TRUE(scanApp.waitForFinished(kPatienceMs));
    EXPECT_EQ(scanApp.exitCode(), 0);
    EXPECT_EQ(pages(document(1)), QStringLiteral("2"));
    // The whole line must match, which tells this case from the one where the scanner did not
    // answer and the line goes on after "cancelled".
    EXPECT_TRUE(log.lines().contains(QStringLiteral("job 1 ended early: cancelled")));
}

// A backend that never lets go of its page does not keep PerchScan from quitting, told by the
// agent or by a signal: the page before it is kept, and nothing is left under a final name but the
// document.
TEST_F(PerchScanAppTest, QuitWhileTheBackendHangsKeepsThePagesAndEndsPerchScan) {
    quitWhileTheBackendHangs([&] { send({QStringLiteral("aevt"), QStringLiteral("quit")}); });
    EXPECT_TRUE(log.lines().contains(
        QStringLiteral("job 1 ended early: cancelled: the scanner did not answer")));
}

TEST_F(PerchScanAppTest, SignalWhileTheBackendHangsKeepsThePagesAndEndsPerchScan) {
    // On Unix terminate() sends SIGTERM, so this takes the signal's way out instead of the quit
    // event's.
    quitWhileTheBackendHangs([&] { scanApp.terminate(); });
}

} // namespace
} // namespace perch::test
