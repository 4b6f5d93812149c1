#include "PerchScan/document/PdfDocument.h"

#include <QDir>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>

namespace perchscan::document {
namespace {

// The writer's own resolution: page positions are given in these units, each image drawn over
// its physical size whatever its own resolution.
constexpr int kWriterResolution = 1200;

QPageSize pageSizeOf(const QImage& page, double dotsPerInch) {
    const QSizeF points(page.width() * 72.0 / dotsPerInch, page.height() * 72.0 / dotsPerInch);
    return QPageSize(points, QPageSize::Point, QString(), QPageSize::ExactMatch);
}

} // namespace

PdfDocument::PdfDocument(const QString& folder) { mFolder = folder; }

PdfDocument::~PdfDocument() {
    if (mPainter.isActive())
        mPainter.end();
}

bool PdfDocument::failed(const QString& what) {
    mError = what;
    return false;
}

bool PdfDocument::addPage(const QImage& page, double dotsPerInch) {
    if (dotsPerInch <= 0 || page.isNull())
        return failed(QStringLiteral("the page has no size"));
    const QPageSize size = pageSizeOf(page, dotsPerInch);
    if (!mWriter) {
        QDir().mkpath(mFolder);
        const QString path = newTemporary();
        if (path.isEmpty())
            return false;
        mFile.setFileName(path);
        if (!mFile.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return failed(mFile.errorString());
        mWriter = std::make_unique<QPdfWriter>(&mFile);
        mWriter->setCreator(QStringLiteral("PerchScan"));
        mWriter->setResolution(kWriterResolution);
        mWriter->setPageLayout(QPageLayout(size, QPageLayout::Portrait, QMarginsF()));
        if (!mPainter.begin(mWriter.get()))
            return failed(QStringLiteral("the PDF writer cannot start"));
    } else {
        mWriter->setPageLayout(QPageLayout(size, QPageLayout::Portrait, QMarginsF()));
        if (!mWriter->newPage())
            return failed(QStringLiteral("the PDF writer cannot start a page"));
    }
    const double scale = kWriterResolution / dotsPerInch;
    // Qt's PDF writer keeps a one-bit image as one bit (a stencil painted black) only when its
    // colour table is black, white; it makes any other image a JPEG.
    QImage image = page;
    if (image.format() == QImage::Format_Mono && image.colorCount() == 2 &&
        image.color(0) == qRgb(255, 255, 255)) {
        image.invertPixels(); // a set bit becomes white
        image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    }
    mPainter.drawImage(QRectF(0, 0, page.width() * scale, page.height() * scale), image);
    if (mFile.error() != QFileDevice::NoError)
        return failed(mFile.errorString());
    ++mPages;
    return true;
}

bool PdfDocument::finish() {
    if (!mWriter)
        return failed(QStringLiteral("no page was scanned"));
    mPainter.end();
    mWriter.reset();
    const bool written = mFile.error() == QFileDevice::NoError && mFile.flush();
    const QString error = mFile.errorString();
    mFile.close();
    if (!written || mFile.error() != QFileDevice::NoError) {
        discard();
        return failed(error);
    }
    return true;
}

} // namespace perchscan::document
