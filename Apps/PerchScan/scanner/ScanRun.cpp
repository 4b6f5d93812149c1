/*
 * Runs one scan from opening the device to closing it. run() opens the handle, applies the
 * settings, then repeats sane_start and readPage, which gathers raw bytes into lines and lines
 * into a QImage for the page handler. cancel() comes from another thread and shares two things
 * with run(): the atomic mCancelled, tested between steps, and mHandle, guarded by mHandleLock.
 * The handle is published after the open and withdrawn before the close, so cancel() finds either
 * a handle that is still open or none.
 */
#include "PerchScan/scanner/ScanRun.h"

#include "PerchScan/scanner/ApplySettings.h"
#include "PerchScan/scanner/DeviceOptions.h"
#include "PerchScan/scanner/Sane.h"

#include <sane/saneopts.h>

#include <QThread>

#include <chrono>
#include <cstring>
#include <utility>
#include <vector>

namespace perchscan::scanner {
namespace {

using namespace std::chrono_literals;

// How long a busy device is tried again: the agent's data source lets it go about a second after
// the agent stops asking.
constexpr auto kBusyWait = 8s;
constexpr auto kBusyRetry = 250ms;

// Colour pages as 32-bit pixels: the form the JPEG encoder and Qt's writers read without a copy.
QImage::Format formatFor(const SANE_Parameters& p) {
    // 8-bit and 16-bit grey share Format_Grayscale8, because sample() has already cut 16-bit
    // values down to a byte.
    if (p.format == SANE_FRAME_RGB)
        return QImage::Format_RGB32;
    return p.depth == 1 ? QImage::Format_Mono : QImage::Format_Grayscale8;
}

// Sample i of a scanned line: 16-bit samples keep their high byte.
uchar sample(const SANE_Parameters& p, const unsigned char* line, int i) {
    if (p.depth == 8)
        return line[i];
    // memcpy reads the two bytes in the machine's own order, as SANE delivers them, without
    // needing line to be aligned. 0xABCD becomes 0xAB.
    std::uint16_t wide = 0;
    std::memcpy(&wide, line + 2 * i, 2);
    return static_cast<uchar>(wide >> 8);
}

// One scanned line into row of an image of formatFor(p).
void copyLine(const SANE_Parameters& p, const unsigned char* line, uchar* row) {
    if (p.depth == 1) {
        // Eight pixels share a byte and the last byte may be part used: 10 pixels take (10 + 7) /
        // 8 = 2 bytes.
        std::memcpy(row, line, static_cast<std::size_t>((p.pixels_per_line + 7) / 8));
    } else if (p.format == SANE_FRAME_RGB) {
        auto* pixels = reinterpret_cast<QRgb*>(row);
        for (int x = 0; x < p.pixels_per_line; ++x)
            pixels[x] = qRgb(sample(p, line, 3 * x), sample(p, line, 3 * x + 1),
                             sample(p, line, 3 * x + 2));
    } else if (p.depth == 8) {
        std::memcpy(row, line, static_cast<std::size_t>(p.pixels_per_line));
    } else {
        for (int x = 0; x < p.pixels_per_line; ++x)
            row[x] = sample(p, line, x);
    }
}

// The pixels are not initialised, so readPage must fill each row or crop it away. Zero lines give
// a null image of height 0, the start of a page of unknown height.
QImage blankPage(const SANE_Parameters& p, int lines) {
    QImage image(p.pixels_per_line, lines, formatFor(p));
    if (image.format() == QImage::Format_Mono)
        image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)}); // SANE: a set bit is black
    return image;
}

} // namespace

// onProgress may be empty, as it is tested before each call; onPage must be callable.
ScanRun::ScanRun(QString device, ScanSettings settings, PageHandler onPage,
                 ProgressHandler onProgress)
    : mDevice(std::move(device)), mSettings(std::move(settings)), mOnPage(std::move(onPage)),
      mOnProgress(std::move(onProgress)) {}

void ScanRun::cancel() {
    // The flag is set before the handle is looked at. If run() has not published the handle yet,
    // there is nothing to cancel here, but the page loop then finds the flag set and starts no
    // page.
    mCancelled = true;
    const std::lock_guard lock(mHandleLock);
    if (mHandle)
        sane_cancel(mHandle);
}

// Returns the first status other than busy, or busy once cancelled or past the deadline. With
// instant answers that is about 8 s / 250 ms = 32 retries. A cancel during the sleep is noticed
// after one more sane_open.
SANE_Status ScanRun::openDevice(SANE_Handle* handle) {
    const auto deadline = std::chrono::steady_clock::now() + kBusyWait;
    const QByteArray name = mDevice.toUtf8();
    for (;;) {
        const SANE_Status status = sane_open(name.constData(), handle);
        if (status != SANE_STATUS_DEVICE_BUSY || mCancelled ||
            std::chrono::steady_clock::now() >= deadline)
            return status;
        QThread::msleep(kBusyRetry.count());
    }
}

// *image is a whole page only when this returns SANE_STATUS_GOOD; on an error or a cancel it may
// hold part of one, which run() drops.
SANE_Status ScanRun::readPage(SANE_Handle handle, int page, QImage* image) {
    SANE_Parameters p{};
    SANE_Status status = sane_get_parameters(handle, &p);
    if (status != SANE_STATUS_GOOD)
        return status;
    if ((p.format != SANE_FRAME_GRAY && p.format != SANE_FRAME_RGB) ||
        (p.depth != 1 && p.depth != 8 && p.depth != 16) || p.pixels_per_line <= 0 ||
        p.bytes_per_line <= 0)
        return SANE_STATUS_UNSUPPORTED;
    // A hand scanner does not know its height (-1): the page grows as lines come.
    const bool knownHeight = p.lines > 0;
    *image = blankPage(p, knownHeight ? p.lines : 0);
    // Holds one line between reads, since a read may end in mid-line. With 2550 bytes a line, a
    // full 65536-byte buffer gives 25 lines and leaves 1786 bytes here for the next read to
    // complete.
    std::vector<unsigned char> line(static_cast<std::size_t>(p.bytes_per_line));
    std::size_t filled = 0;
    int row = 0;
    std::vector<unsigned char> buffer(64 * 1024);
    int lastPercent = -1;
    for (;;) {
        SANE_Int length = 0;
        status = sane_read(handle, buffer.data(), static_cast<SANE_Int>(buffer.size()), &length);
        if (status == SANE_STATUS_EOF)
            break;
        if (status != SANE_STATUS_GOOD)
            return status;
        for (SANE_Int i = 0; i < length;) {
            const std::size_t take =
                std::min(line.size() - filled, static_cast<std::size_t>(length - i));
            std::memcpy(line.data() + filled, buffer.data() + i, take);
            filled += take;
            i += static_cast<SANE_Int>(take);
            if (filled < line.size())
                continue;
            filled = 0;
            // The image has no spare rows, so each new line needs an image one row taller with the
            // earlier rows copied over.
            if (!knownHeight) {
                QImage taller = blankPage(p, row + 1);
                for (int r = 0; r < row; ++r)
                    std::memcpy(taller.scanLine(r), image->constScanLine(r),
                                static_cast<std::size_t>(image->bytesPerLine()));
                *image = std::move(taller);
            }
            // A device may send more lines than it announced: these are counted in row but not
            // stored, which is also why the percentage is capped at 100.
            if (row < image->height())
                copyLine(p, line.data(), image->scanLine(row));
            ++row;
        }
        const int percent = knownHeight ? std::min(100, row * 100 / p.lines) : 0;
        // lastPercent starts at -1, so the first block reports even at 0 percent; later blocks
        // report when the whole number changes.
        if (percent != lastPercent && mOnProgress) {
            lastPercent = percent;
            mOnProgress(page, percent);
        }
    }
    if (row == 0)
        return SANE_STATUS_IO_ERROR; // the device ended the page before any line
    // The page ended early: the rows never filled are cut off.
    if (row < image->height())
        *image = image->copy(0, 0, image->width(), row);
    // The device scanned grey for a black and white job, so the page is reduced here. A page that
    // came as 1-bit is Format_Mono already and is left alone.
    if (mThreshold && image->format() == QImage::Format_Grayscale8)
        *image = image->convertToFormat(QImage::Format_Mono, Qt::ThresholdDither | Qt::MonoOnly);
    return SANE_STATUS_GOOD;
}

ScanOutcome ScanRun::run() {
    ScanOutcome outcome;
    if (!initialiseSane(&outcome.problem))
        return outcome;
    SANE_Handle handle = nullptr;
    const SANE_Status opened = openDevice(&handle);
    if (opened != SANE_STATUS_GOOD) {
        outcome.problem =
            QStringLiteral("%1 cannot be opened: %2").arg(mDevice, statusText(opened));
        return outcome;
    }
    {
        const std::lock_guard lock(mHandleLock);
        mHandle = handle;
    }
    DeviceOptions options(handle);
    const AppliedSettings applied = applySettings(options, mSettings);
    mThreshold = applied.threshold;
    // Read back after the settings are applied, since the device may have settled on another value
    // than the job's; without a number from the device, the job's own stands.
    outcome.resolution = options.number(SANE_NAME_SCAN_RESOLUTION).value_or(mSettings.resolution);
    if (!applied.ok)
        outcome.problem = applied.problem;
    // When the settings could not be applied the loop is skipped, but the handle is still closed
    // below.
    for (int page = 1; applied.ok && !mCancelled; ++page) {
        if (mOnProgress)
            mOnProgress(page, 0);
        SANE_Status status = sane_start(handle);
        if (status == SANE_STATUS_GOOD) {
            QImage image;
            status = readPage(handle, page, &image);
            if (status == SANE_STATUS_GOOD) {
                if (!mOnPage(image, outcome.resolution))
                    break; // the page handler says why
                // Counted after the handler has accepted the page, so pages never includes a
                // refused one.
                ++outcome.pages;
                if (!applied.fromFeeder)
                    break;
                continue;
            }
        }
        // The feeder ran empty after at least one page: the scan is done.
        if (status == SANE_STATUS_NO_DOCS && outcome.pages > 0)
            break;
        // An empty feeder on the very first page falls through to here and is reported as a
        // problem.
        if (status == SANE_STATUS_CANCELLED || mCancelled)
            outcome.cancelled = true;
        else
            outcome.problem = statusText(status);
        break;
    }
    // Catches a cancel that came between pages or while the handler ran, where no SANE call
    // returned an error.
    if (mCancelled)
        outcome.cancelled = true;
    {
        // Withdrawn under the lock before the close: a cancel() already using the handle finishes
        // first, and a later one finds nullptr.
        const std::lock_guard lock(mHandleLock);
        mHandle = nullptr;
    }
    sane_cancel(handle);
    sane_close(handle);
    return outcome;
}

} // namespace perchscan::scanner
