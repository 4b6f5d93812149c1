#include "PerchScan/app/JobRun.h"

#include "PerchScan/destinations/FileNames.h"
#include "PerchScan/destinations/Folders.h"
#include "PerchScan/destinations/PagePrinter.h"
#include "PerchScan/document/Document.h"
#include "PerchScan/scanner/Sane.h"
#include "PerchScan/scanner/ScanRun.h"

#include <QDateTime>
#include <QMetaObject>
#include <QPointer>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>

namespace perchscan::app {

using namespace std::chrono_literals;

// What the worker and the object share; the worker holds it too, so that a worker left behind
// never touches a freed object.
struct JobRun::Shared {
    std::mutex lock;
    scanner::ScanRun* scan = nullptr; // while the scan runs
    bool cancelled = false;
    std::promise<void> done;
};

namespace {

// How long a cancelled scan is waited for when the object goes (at PerchScan's end).
constexpr auto kWorkerGrace = 3s;

std::atomic<bool> gWorkerLeftBehind = false;

JobResult runJob(const Job& job, JobRun::Shared& shared, QPointer<JobRun> owner) {
    JobResult result;
    const auto report = [owner](int page, int percent) {
        QMetaObject::invokeMethod(owner, [owner, page, percent] {
            if (owner)
                emit owner->progress(page, percent);
        });
    };
    QString device = job.scan.device;
    if (device.isEmpty())
        device = scanner::defaultDevice(&result.problem);
    if (device.isEmpty()) {
        if (result.problem.isEmpty())
            result.problem = QStringLiteral("no scanner was found");
        return result;
    }
    const QString folder =
        destinations::writableFolder(job.destination.folder, &result.folderProblem);
    const auto document = document::makeDocument(job.destination.format, folder);
    std::unique_ptr<destinations::PagePrinter> printer;
    if (job.destination.kind == DestinationKind::Print) {
        printer = std::make_unique<destinations::PagePrinter>();
        if (!printer->begin(job.destination.application, &result.printProblem))
            printer.reset();
    }
    scanner::ScanRun scan(
        device, job.scan,
        [&](const QImage& page, double dotsPerInch) {
            if (printer && !printer->addPage(page, dotsPerInch, &result.printProblem))
                printer.reset();
            return document->addPage(page, dotsPerInch);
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
    result.cancelled = outcome.cancelled;
    result.problem = outcome.problem;
    if (!document->error().isEmpty())
        result.problem =
            QStringLiteral("the document cannot be written: %1").arg(document->error());
    if (printer && !printer->finish(&result.printProblem))
        printer.reset();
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
        destinations::publish(document->files(), folder, job.destination.fileName,
                              document->extension(), QDateTime::currentDateTime(), &publishProblem);
    result.pages = document->pages();
    if (!publishProblem.isEmpty())
        result.problem = publishProblem;
    return result;
}

} // namespace

JobRun::JobRun(Job job, QObject* parent)
    : QObject(parent), mJob(std::move(job)), mShared(std::make_shared<Shared>()) {}

JobRun::~JobRun() {
    if (!mWorker.joinable())
        return;
    cancel();
    if (mShared->done.get_future().wait_for(kWorkerGrace) == std::future_status::ready)
        mWorker.join();
    else {
        mWorker.detach(); // held in a backend: it ends with the process
        gWorkerLeftBehind = true;
    }
}

bool JobRun::workerLeftBehind() { return gWorkerLeftBehind; }

void JobRun::start() {
    QPointer<JobRun> owner(this);
    mWorker = std::thread([job = mJob, shared = mShared, owner] {
        const JobResult result = runJob(job, *shared, owner);
        QMetaObject::invokeMethod(owner, [owner, result] {
            if (owner)
                emit owner->finished(result);
        });
        shared->done.set_value();
    });
}

void JobRun::cancel() {
    const std::lock_guard lock(mShared->lock);
    mShared->cancelled = true;
    if (mShared->scan)
        mShared->scan->cancel();
}

} // namespace perchscan::app
