#include "PerchScan/app/JobRun.h"

#include "PerchScan/destinations/FileNames.h"
#include "PerchScan/destinations/Folders.h"
#include "PerchScan/destinations/PagePrinter.h"
#include "PerchScan/document/Document.h"
#include "PerchScan/scanner/Sane.h"
#include "PerchScan/scanner/ScanRun.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QMetaObject>
#include <QPointer>

#include <atomic>
#include <mutex>

namespace perchscan::app {

namespace {

// The document of a run and what goes with it: completed by the worker, or by the give-up.
struct Pages {
    QString folder;
    std::unique_ptr<document::Document> document; // none until the device is known
    std::unique_ptr<destinations::PagePrinter> printer;
    JobResult result; // the folder's and the printer's problems so far
};

} // namespace

// What the worker and the object share; the worker holds it too, so that a worker left behind
// never touches a freed object.
struct JobRun::Shared {
    std::mutex lock;                  // the scan and the cancel
    scanner::ScanRun* scan = nullptr; // while the scan runs
    bool cancelled = false;

    // The pages: held while a page is written and while they are taken. Once taken, by the worker
    // at its end or by the give-up, the other side leaves them alone.
    std::mutex pagesLock;
    Pages pages;
    bool taken = false;

    std::promise<void> done;
};

namespace {

std::atomic<bool> gWorkerLeftBehind = false;

// The pages for the side that completes the run; nullopt when the other side took them first.
std::optional<Pages> take(JobRun::Shared& shared) {
    const std::lock_guard lock(shared.pagesLock);
    if (shared.taken)
        return std::nullopt;
    shared.taken = true;
    return std::move(shared.pages);
}

// The document completed and moved to its final name; result holds how the scan ended.
JobResult complete(const Job& job, Pages pages, JobResult result) {
    const auto& document = pages.document;
    if (!document)
        return result;
    if (!document->error().isEmpty())
        result.problem =
            QStringLiteral("the document cannot be written: %1").arg(document->error());
    if (pages.printer && !pages.printer->finish(&result.printProblem))
        pages.printer.reset();
    if (document->pages() == 0) {
        document->discard();
        return result;
    }
    if (!document->finish()) {
        result.problem =
            QStringLiteral("the document cannot be written: %1").arg(document->error());
        return result;
    }
    QString publishProblem;
    result.files =
        destinations::publish(document->files(), pages.folder, job.destination.fileName,
                              document->extension(), QDateTime::currentDateTime(), &publishProblem);
    result.pages = document->pages();
    if (!publishProblem.isEmpty())
        result.problem = publishProblem;
    return result;
}

// The worker's part: the scan, and the document completed unless the run gave up on it first
// (then nullopt).
std::optional<JobResult> runJob(const Job& job, JobRun::Shared& shared, QPointer<JobRun> owner) {
    const auto report = [owner](int page, int percent) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), [owner, page, percent] {
            if (owner)
                emit owner->progress(page, percent);
        });
    };
    QString problem;
    QString device = job.scan.device;
    if (device.isEmpty())
        device = scanner::defaultDevice(&problem);
    if (device.isEmpty()) {
        std::optional<Pages> none = take(shared);
        if (!none)
            return std::nullopt;
        none->result.problem = problem.isEmpty() ? QStringLiteral("no scanner was found") : problem;
        return none->result;
    }
    Pages made;
    made.folder = destinations::writableFolder(job.destination.folder, &made.result.folderProblem);
    made.document = document::makeDocument(job.destination.format, made.folder);
    if (job.destination.kind == DestinationKind::Print) {
        made.printer = std::make_unique<destinations::PagePrinter>();
        if (!made.printer->begin(job.destination.application, &made.result.printProblem))
            made.printer.reset();
    }
    {
        const std::lock_guard lock(shared.pagesLock);
        if (shared.taken)
            return std::nullopt;
        shared.pages = std::move(made);
    }
    scanner::ScanRun scan(
        device, job.scan,
        [&shared](const QImage& page, double dotsPerInch) {
            const std::lock_guard lock(shared.pagesLock);
            if (shared.taken)
                return false; // the run gave up on this worker: the page is dropped
            Pages& pages = shared.pages;
            if (pages.printer &&
                !pages.printer->addPage(page, dotsPerInch, &pages.result.printProblem))
                pages.printer.reset();
            return pages.document->addPage(page, dotsPerInch);
        },
        report);
    {
        const std::lock_guard lock(shared.lock);
        shared.scan = &scan;
        if (shared.cancelled)
            scan.cancel();
    }
    const scanner::ScanOutcome outcome = scan.run();
    {
        const std::lock_guard lock(shared.lock);
        shared.scan = nullptr;
    }
    std::optional<Pages> pages = take(shared);
    if (!pages)
        return std::nullopt;
    JobResult result = pages->result;
    result.cancelled = outcome.cancelled;
    result.problem = outcome.problem;
    return complete(job, std::move(*pages), result);
}

} // namespace

JobRun::JobRun(Job job, std::chrono::milliseconds cancelGrace, QObject* parent)
    : QObject(parent), mJob(std::move(job)), mCancelGrace(cancelGrace),
      mShared(std::make_shared<Shared>()) {
    mGiveUpTimer.setSingleShot(true);
    connect(&mGiveUpTimer, &QTimer::timeout, this, [this] {
        if (const std::optional<JobResult> result = giveUp())
            end(*result);
    });
}

JobRun::~JobRun() {
    if (!mWorker.joinable())
        return;
    if (!mEnded)
        askToEnd();
    const auto patience = mGaveUp ? std::chrono::milliseconds(0) : mCancelGrace;
    if (mWorkerDone.wait_for(patience) == std::future_status::ready) {
        mWorker.join();
        return;
    }
    if (!mEnded)
        giveUp();     // its pages are kept; nobody is told any more
    mWorker.detach(); // held in a backend: it ends with the process
    gWorkerLeftBehind = true;
}

bool JobRun::workerLeftBehind() { return gWorkerLeftBehind; }

void JobRun::start() {
    QPointer<JobRun> owner(this);
    mWorkerDone = mShared->done.get_future();
    mWorker = std::thread([job = mJob, shared = mShared, owner] {
        if (const std::optional<JobResult> result = runJob(job, *shared, owner))
            QMetaObject::invokeMethod(QCoreApplication::instance(), [owner, result = *result] {
                if (owner)
                    owner->end(result);
            });
        shared->done.set_value();
    });
}

void JobRun::cancel() {
    askToEnd();
    if (mWorker.joinable() && !mEnded && !mGiveUpTimer.isActive())
        mGiveUpTimer.start(mCancelGrace);
}

void JobRun::askToEnd() {
    const std::lock_guard lock(mShared->lock);
    mShared->cancelled = true;
    if (mShared->scan)
        mShared->scan->cancel();
}

std::optional<JobResult> JobRun::giveUp() {
    std::optional<Pages> pages = take(*mShared);
    if (!pages)
        return std::nullopt;
    mGaveUp = true;
    JobResult result = pages->result;
    result.cancelled = true;
    result.problem = QStringLiteral("the scanner did not answer");
    return complete(mJob, std::move(*pages), result);
}

void JobRun::end(const JobResult& result) {
    mEnded = true;
    mGiveUpTimer.stop();
    emit finished(result);
}

} // namespace perchscan::app
