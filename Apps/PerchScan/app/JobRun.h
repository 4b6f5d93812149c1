#pragma once

#include "PerchScan/jobs/Job.h"

#include <QObject>
#include <QStringList>

#include <memory>
#include <thread>

// One run of a job: on a worker thread, the scan of its pages straight into its document (and
// onto the printer for a print job), then the document moved to its final name in the job's
// folder, or in the rescue folder when the job's folder cannot be written. Pages scanned before a
// fault, a cancel or a quit are kept; no file is left under a final name until it is complete.
// The hand-off to mail or an application comes after, on the main thread (JobHandoff).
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
    explicit JobRun(Job job, QObject* parent = nullptr);
    // Waits for the worker; a worker held in a backend that does not return is left behind.
    ~JobRun() override;

    const Job& job() const { return mJob; }
    // Whether a worker was left behind in a backend that did not return: the process must then
    // end without running its static destructors (_exit), which the worker may still use.
    static bool workerLeftBehind();
    void start();
    // Asks the scan to end; the pages so far are kept. Any thread.
    void cancel();

    // What the object and its worker share (JobRun.cpp).
    struct Shared;

signals:
    void progress(int page, int percent);
    void finished(const perchscan::app::JobResult& result);

private:
    const Job mJob;
    std::shared_ptr<Shared> mShared;
    std::thread mWorker;
};

} // namespace perchscan::app
