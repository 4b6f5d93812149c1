#include "PerchScan/document/ImageFilesDocument.h"

#include <QDir>
#include <QFile>
#include <QImageWriter>

#include <cerrno>
#include <cmath>

namespace perchscan::document {

ImageFilesDocument::ImageFilesDocument(Format format, const QString& folder) : mFormat(format) {
    mFolder = folder;
}

QString ImageFilesDocument::extension() const {
    return mFormat == Format::Jpeg ? QStringLiteral("jpg") : QStringLiteral("png");
}

bool ImageFilesDocument::addPage(const QImage& page, double dotsPerInch) {
    QDir().mkpath(mFolder);
    const QString path = newTemporary();
    if (path.isEmpty())
        return false;
    QImage stamped = mFormat == Format::Jpeg && page.format() == QImage::Format_Mono
                         ? page.convertToFormat(QImage::Format_Grayscale8)
                         : page;
    const int dotsPerMetre = static_cast<int>(std::lround(dotsPerInch / 0.0254));
    stamped.setDotsPerMeterX(dotsPerMetre);
    stamped.setDotsPerMeterY(dotsPerMetre);
    // The file is this document's own, unbuffered, so that a write that fails (a full disk) shows
    // as a failure of this page rather than at a close nobody checks.
    QFile file(path);
    QImageWriter writer(&file, mFormat == Format::Jpeg ? "jpeg" : "png");
    if (mFormat == Format::Jpeg)
        writer.setQuality(90);
    errno = 0;
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) &&
                         writer.write(stamped) && file.error() == QFileDevice::NoError;
    if (!written) {
        const QString fault = writeFault(file);
        mError = fault.isEmpty() ? writer.errorString() : fault;
        file.close();
        QFile::remove(mFiles.takeLast()); // the pages before it stay whole
        return false;
    }
    ++mPages;
    return true;
}

bool ImageFilesDocument::finish() {
    if (mPages == 0) {
        mError = QStringLiteral("no page was scanned");
        return false;
    }
    return true;
}

} // namespace perchscan::document
