/*
 * Queues scan jobs, runs them one after another and decides when the process may end. The agent's
 * requests and the editor's meet in enqueue(); startNext() makes a JobRun, whose finished signal
 * brings finishJob(), which hands the document on and calls startNext() again. mRunning, mWaiting
 * and mHandoffs together say whether work is left, and quitWhenIdle() reads them. mRunning must be
 * set or emptied before writeSettingsOut() is called, since the agent is told from it whether a
 * job runs.
 */
#include "PerchScan/app/PerchScanApp.h"

#include "PerchScan/app/JobHandoff.h"
#include "PerchScan/destinations/Folders.h"
#include "PerchScan/jobs/AgentPreferences.h"
#include "PerchScan/jobs/JobsFile.h"
#include "PerchScan/link/AgentEvents.h"
#include "PerchScan/link/ScanLog.h"
#include "PerchScan/scanner/Sane.h"
#include "PerchScan/windows/JobEditorWindow.h"
#include "PerchScan/windows/Notifier.h"
#include "PerchScan/windows/ProgressWindow.h"
#include "platform/core/Bundle.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTimer>

#include <thread>

namespace perchscan::app {
namespace {

// The status reply's launch types (docs/link-protocol.md, section 5).
constexpr std::int64_t kLaunchForButton = 2;
// With this type the reply's data field holds the number of the job to run.
constexpr std::int64_t kLaunchForJob = 1;

JobSettings defaults() {
    return defaultJobSettings(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                              QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
}

QString pagesText(int pages) {
    return pages == 1 ? QStringLiteral("1 page") : QStringLiteral("%1 pages").arg(pages);
}

} // namespace

PerchScanApp::PerchScanApp(const ScanLog& log, AgentEvents* agentEvents, const perch::Bundle* own,
                           QObject* parent)
    : QObject(parent), mLog(log), mAgentEvents(agentEvents), mOwn(own),
      mNotifier(std::make_unique<Notifier>()) {
    // Closing the last window must not end a scan or a hand-off, so Qt's own rule is off and
    // quitWhenIdle() decides instead.
    QApplication::setQuitOnLastWindowClosed(false);
    connect(qApp, &QGuiApplication::lastWindowClosed, this, &PerchScanApp::quitWhenIdle);
    connect(mNotifier.get(), &Notifier::idle, this, &PerchScanApp::quitWhenIdle);
}

PerchScanApp::~PerchScanApp() = default;

void PerchScanApp::start(const std::optional<StatusReply>& reply) {
    const JobsFileRead read = readJobsFile(jobsFilePath(), defaults());
    mSettings = read.settings;
    mJobsFileExists = read.outcome == JobsFileRead::Outcome::Read;
    if (read.outcome == JobsFileRead::Outcome::Damaged) {
        const QString body =
            read.keptAs.isEmpty()
                ? QStringLiteral("%1 cannot be read (%2); the default jobs stand in.")
                      .arg(jobsFilePath(), read.problem)
                : QStringLiteral("%1 cannot be read (%2). It is kept as %3; the default jobs "
                                 "stand in until you save.")
                      .arg(jobsFilePath(), read.problem, read.keptAs);
        report(tr("PerchScan's jobs file is damaged"), body);
    }
    if (reply && reply->launchType == kLaunchForButton) {
        // Set before runJob(): an unknown job number leads straight to quitWhenIdle(), which reads
        // it.
        mStartedForJob = true;
        runJob(Job::kFirstScan);
    } else if (reply && reply->launchType == kLaunchForJob) {
        mStartedForJob = true;
        runJob(static_cast<std::int32_t>(reply->data));
    } else {
        showWindow();
    }
}

void PerchScanApp::scannerChanged(std::int32_t connectionStatus, std::uint32_t buttonStatus) {
    // A press while PerchScan runs: the scanner's button runs the first-scan job.
    if (connectionStatus == 0 && buttonStatus != 0)
        runJob(Job::kFirstScan);
}

void PerchScanApp::writeSettingsOut() {
    // Without a jobs file the agent shows its default jobs, which are PerchScan's too.
    if (!mJobsFileExists)
        return;
    QString error;
    // The third argument is the busy state: true from the moment startNext() sets mRunning until
    // finishJob() moves it out.
    if (!writeAgentPreferences(mOwn, mSettings, mRunning != nullptr, &error))
        mLog.append(QStringLiteral("cannot write the agent's preferences: %1").arg(error), true);
}

void PerchScanApp::showVersion() {
    // The agent waits for this event's reply: the box comes once it has been answered.
    QTimer::singleShot(0, this, [] {
        QMessageBox::about(nullptr, tr("About PerchScan"),
                           tr("<b>PerchScan</b> %1<br>Scans with any SANE scanner, from the "
                              "scanner's button or the jobs in the panel's menu.")
                               .arg(QApplication::applicationVersion()));
    });
}

void PerchScanApp::showWindow() {
    // The editor is made on the first call and kept, so later calls bring the same window forward
    // with whatever is being edited in it.
    if (!mEditor) {
        mEditor = std::make_unique<JobEditorWindow>(mSettings);
        connect(mEditor.get(), &JobEditorWindow::saveRequested, this, &PerchScanApp::save);
        connect(mEditor.get(), &JobEditorWindow::scanRequested, this, &PerchScanApp::enqueue);
        connect(mEditor.get(), &JobEditorWindow::devicesWanted, this, [this] {
            // Devices are listed on a thread of their own so that the window stays responsive. The
            // result is posted back to the main thread, and only there is the pointer tested, as
            // the editor may be gone by then.
            QPointer<JobEditorWindow> editor = mEditor.get();
            std::thread([editor] {
                QString error;
                std::vector<std::pair<QString, QString>> found;
                for (const auto& device : scanner::listDevices(&error))
                    found.emplace_back(device.name, device.description);
                QMetaObject::invokeMethod(qApp, [editor, found] {
                    if (editor)
                        editor->setDevices(found);
                });
            }).detach();
        });
    }
    mEditor->show();
    mEditor->raise();
    mEditor->activateWindow();
}

void PerchScanApp::runJob(std::int32_t jobNumber) {
    const Job* job = mSettings.job(jobNumber);
    if (!job) {
        report(tr("PerchScan has no such job"),
               tr("The job numbered %1 is not among PerchScan's jobs.").arg(jobNumber));
        quitWhenIdle();
        return;
    }
    enqueue(*job);
}

void PerchScanApp::enqueue(const Job& job) {
    // Once quitting, a late button press or menu choice must not add work that would hold the exit
    // back.
    if (mQuitting)
        return;
    mWaiting.push_back(job);
    // With a job running, the new one just waits: finishJob() ends in startNext(), which takes it
    // from the front.
    if (!mRunning)
        startNext();
}

void PerchScanApp::startNext() {
    if (mWaiting.empty() || mQuitting) {
        quitWhenIdle();
        return;
    }
    setWatching(false);
    // A copy, because pop_front() destroys the queue's own element.
    const Job job = mWaiting.front();
    mWaiting.pop_front();
    mLog.append(QStringLiteral("job %1 starts: %2").arg(job.number).arg(job.title), true);
    mRunning = std::make_unique<JobRun>(job);
    writeSettingsOut(); // busy: the agent disables the job items meanwhile
    if (!mProgress) {
        mProgress = std::make_unique<ProgressWindow>();
        // Connected once for the window's lifetime, so it looks up mRunning at the click and
        // reaches whichever job runs then.
        connect(mProgress.get(), &ProgressWindow::cancelRequested, this, [this] {
            if (mRunning)
                mRunning->cancel();
        });
    }
    mProgress->startJob(job.title);
    mProgress->show();
    // Each run is a new object and needs its own connections, made before start() so that no
    // signal is missed.
    connect(mRunning.get(), &JobRun::progress, mProgress.get(), &ProgressWindow::showProgress);
    connect(mRunning.get(), &JobRun::finished, this, &PerchScanApp::finishJob);
    mRunning->start();
}

void PerchScanApp::finishJob(const JobResult& result) {
    // Moving the run out makes mRunning null, so the agent is told that PerchScan is idle and
    // startNext() can set a new run. The local pointer keeps the run alive to the end of this
    // method, which job refers into.
    const std::unique_ptr<JobRun> run = std::move(mRunning);
    const Job& job = run->job();
    writeSettingsOut();
    for (const QString& file : result.files)
        mLog.append(QStringLiteral("job %1 document: %2").arg(job.number).arg(file), true);
    if (!result.folderProblem.isEmpty() && !result.files.isEmpty())
        mLog.append(QStringLiteral("job %1 rescued: %2").arg(job.number).arg(result.folderProblem),
                    true);
    if (result.cancelled)
        mLog.append(
            QStringLiteral("job %1 ended early: cancelled%2")
                .arg(job.number)
                .arg(result.problem.isEmpty() ? QString() : QStringLiteral(": ") + result.problem),
            true);
    else if (!result.problem.isEmpty())
        mLog.append(QStringLiteral("job %1 ended early: %2").arg(job.number).arg(result.problem),
                    true);
    // With more jobs waiting, the window stays up and watching stays off, so the scanner is not
    // taken back between two jobs.
    if (mWaiting.empty()) {
        mProgress->hide();
        setWatching(true); // before the hand-off: the agent watches again at once
    }
    handOn(job, result);
    startNext();
}

void PerchScanApp::handOn(const Job& job, const JobResult& result) {
    // All files of a document lie in one folder, so the first one's path serves for all: three
    // pages in /home/a/Scans give "3 pages kept in /home/a/Scans."
    const QString kept = result.files.isEmpty() ? QString()
                                                : tr("%1 kept in %2.")
                                                      .arg(pagesText(result.pages),
                                                           QFileInfo(result.files.first()).path());
    const QString rescued =
        result.folderProblem.isEmpty() || result.files.isEmpty()
            ? QString()
            : tr(" The job's folder could not be used: %1.").arg(result.folderProblem);
    if (result.cancelled) {
        // A cancel can come with a fault of its own: a scanner that did not answer it, or a
        // document that could not be written.
        const QString why =
            result.problem.isEmpty()
                ? QString()
                : result.problem.front().toUpper() + result.problem.mid(1) + QStringLiteral(". ");
        // A run given up on with two pages kept reads "The scanner did not answer. 2 pages kept in
        // ...": the problem's first letter is raised because it opens the sentence here, unlike
        // after "Because" below.
        report(tr("%1 was cancelled").arg(job.title),
               why + (kept.isEmpty() ? tr("Nothing was kept.") : kept) + rescued,
               result.files.value(0));
        return;
    }
    // A document cut short by a fault stays in its folder and is not mailed, opened or reported as
    // printed.
    if (!result.problem.isEmpty()) {
        report(tr("%1 did not finish").arg(job.title),
               tr("Because %1.").arg(result.problem) + u' ' +
                   (kept.isEmpty() ? tr("No page was kept.") : kept) + rescued,
               result.files.value(0));
        return;
    }
    // Counted before the call, since for a folder or a print job done runs before handOnDocument()
    // returns.
    ++mHandoffs;
    // The callback holds copies of job and result: a mail or an application may answer after
    // finishJob() has destroyed the run.
    handOnDocument(job, result, this, [this, job, result, kept, rescued](const QString& problem) {
        --mHandoffs;
        if (!problem.isEmpty()) {
            mLog.append(QStringLiteral("job %1 hand-off failed: %2").arg(job.number).arg(problem),
                        true);
            report(tr("%1: the document could not be handed on").arg(job.title),
                   tr("Because %1. %2").arg(problem, kept) + rescued, result.files.value(0));
        } else {
            // A rescued document counts as a failure, so it is shown in a window when there is no
            // notification server; a plain success is not.
            report(tr("%1 is done").arg(job.title), kept + rescued, result.files.value(0),
                   !rescued.isEmpty());
        }
        quitWhenIdle();
    });
}

void PerchScanApp::report(const QString& summary, const QString& body, const QString& file,
                          bool failure) {
    mNotifier->notify(summary, body, file, [summary, body, failure] {
        if (!failure)
            return;
        // No notification server: a window says it, and PerchScan stays until it is closed.
        auto* box = new QMessageBox(QMessageBox::Information, summary, body, QMessageBox::Ok);
        // Nothing else owns the box, so it deletes itself on closing. While visible it holds
        // quitWhenIdle() back.
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->show();
    });
}

void PerchScanApp::save(const JobSettings& settings) {
    QString error;
    // The file is written first: when that fails, mSettings and the agent's preferences keep the
    // old jobs.
    if (!writeJobsFile(jobsFilePath(), settings, &error)) {
        report(tr("The jobs could not be saved"), error);
        return;
    }
    mSettings = settings;
    mJobsFileExists = true;
    writeSettingsOut();
}

void PerchScanApp::quit() {
    // Set before the cancel, so that the end of the running job leads startNext() to
    // quitWhenIdle() and not to another job.
    mQuitting = true;
    mWaiting.clear();
    if (!mRunning) {
        QApplication::quit();
        return;
    }
    // Its pages are kept; PerchScan quits once it has finished, which it does after a grace
    // period when the scanner's backend does not let go.
    mRunning->cancel();
}

void PerchScanApp::quitWhenIdle() {
    // Work left holds back even a requested quit; the end of the run or of the hand-off calls this
    // again.
    if (mRunning || !mWaiting.empty() || mHandoffs > 0)
        return;
    // A requested quit does not wait for notifications or open windows, which the tests below do.
    if (mQuitting) {
        QApplication::quit();
        return;
    }
    if (mNotifier->busy())
        return;
    for (const QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible())
            return;
    // mEditor is never reset, so it tells that the editor has been opened at some time, even if it
    // is closed now.
    if (mStartedForJob || mEditor)
        QApplication::quit();
}

void PerchScanApp::setWatching(bool on) {
    // There is no sender without a bus; jobs then run without switching the agent's watching.
    if (mAgentEvents)
        mAgentEvents->sendWatchSwitch(on ? 1 : 0);
}

} // namespace perchscan::app
