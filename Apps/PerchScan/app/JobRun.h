#pragma once

#include "PerchScan/jobs/Job.h"

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <thread>

// One run of a job: on a worker thread, the scan of its pages straight into its document (and
// onto the printer for a print job), then the document moved to its final name in the job's
// folder, or in the rescue folder when the job's folder cannot be written. Pages scanned before a
// fault, a cancel or a quit are kept; no file is left under a final name until it is complete.
// The hand-off to mail or an application comes after, on the main thread (JobHandoff).
//
// A scanner's backend may not return once cancelled. When the worker has not ended a grace period
// after cancel(), the run gives up on it: the pages written so far are completed on the object's
// thread as for any cancel, and finished() says the scanner did not answer. The document belongs
// to whichever of the worker and the give-up takes it first; the other leaves it alone, and a page
// the backend hands over after the give-up is dropped. The worker is left to end by itself.
namespace perchscan::app {

struct JobResult {
    QStringList files; // where the document's files lie now
    int pages = 0;
    bool cancelled = false;
    QString problem;       // why the scan ended early or the document could not be kept
    QString folderProblem; // why the job's own folder was not used (the files are rescued)
    QString printProblem;  // why printing failed, for a print job
};

class JobRun : public QObject {
    Q_OBJECT
public:
    // How long a cancelled run waits for its worker before it gives up on it.
    static constexpr std::chrono::milliseconds kCancelGrace{5000};

    explicit JobRun(Job job, std::chrono::milliseconds cancelGrace = kCancelGrace,
                    QObject* parent = nullptr);
    // Cancels a run that has not finished and waits out the grace period for its worker; then
    // keeps its pages as a give-up does, and leaves the worker behind.
    ~JobRun() override;

    const Job& job() const { return mJob; }
    // Whether a worker was left behind in a backend that did not return: the process must then
    // end without running its static destructors (_exit), which the worker may still use.
    static bool workerLeftBehind();
    void start();
    // Asks the scan to end; the pages so far are kept, and once started, finished() comes within
    // the grace period. On the object's thread.
    void cancel();

    // What the object and its worker share (JobRun.cpp).
    struct Shared;

signals:
    void progress(int page, int percent);
    // Emitted once a run.
    void finished(const perchscan::app::JobResult& result);

private:
    void askToEnd();
    // The result of giving up on the worker; nullopt when the worker has taken the document first
    // (its result is on its way).
    std::optional<JobResult> giveUp();
    void end(const JobResult& result);

    const Job mJob;
    const std::chrono::milliseconds mCancelGrace;
    std::shared_ptr<Shared> mShared;
    std::thread mWorker;
    std::future<void> mWorkerDone;
    QTimer mGiveUpTimer;
    bool mEnded = false;
    bool mGaveUp = false;
};

} // namespace perchscan::app
