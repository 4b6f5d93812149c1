#pragma once

#include "PerchScan/jobs/Job.h"

#include <QImage>
#include <QString>

#include <sane/sane.h>

#include <atomic>
#include <functional>
#include <mutex>

// One scan of a job's settings on one device, run on a worker thread: opens the device (waiting
// a few seconds while it is busy, as when the agent's data source is letting it go), sets the
// job's options within the device's constraints, and reads page after page (from a feeder until
// it is empty, SANE_STATUS_NO_DOCS), handing each whole page to a callback as it comes.
namespace perchscan::scanner {

struct ScanOutcome {
    int pages = 0; // pages handed on
    bool cancelled = false;
    QString problem;       // empty when the scan ended well
    double resolution = 0; // the dots per inch the device scanned at
};

class ScanRun {
public:
    // Called on the worker thread for each page; false stops the scan (the page could not be
    // kept).
    using PageHandler = std::function<bool(const QImage& page, double dotsPerInch)>;
    // Called on the worker thread: the page being read (from 1) and the percentage of it read.
    using ProgressHandler = std::function<void(int page, int percent)>;

    ScanRun(QString device, ScanSettings settings, PageHandler onPage, ProgressHandler onProgress);

    // Scans; returns when the scan has ended. Call once, on the worker thread.
    ScanOutcome run();
    // Asks the scan to end from any thread: no page after the one being read is started, and the
    // device is told to cancel that one.
    void cancel();

private:
    SANE_Status openDevice(SANE_Handle* handle);
    SANE_Status readPage(SANE_Handle handle, int page, QImage* image);

    const QString mDevice;
    const ScanSettings mSettings;
    const PageHandler mOnPage;
    const ProgressHandler mOnProgress;
    std::atomic<bool> mCancelled = false;
    std::mutex mHandleLock; // the handle is closed only while cancel() does not use it
    SANE_Handle mHandle = nullptr;
    bool mThreshold = false;
};

} // namespace perchscan::scanner
