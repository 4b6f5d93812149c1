#include "PerchScan/document/ImageFilesDocument.h"

#include <QBuffer>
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
    // Encoded in memory first: a file that cannot take it (a full disk) then fails our write, at
    // this page, rather than the image writer midway (Qt's PNG writer leaks when it fails there).
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, mFormat == Format::Jpeg ? "jpeg" : "png");
    if (mFormat == Format::Jpeg)
        writer.setQuality(90);
    if (!writer.write(stamped)) {
        mError = writer.errorString();
        QFile::remove(mFiles.takeLast());
        return false;
    }
    QFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
        file.write(encoded) != encoded.size()) {
        const QString fault = writeFault(file);
        mError = fault.isEmpty() ? QStringLiteral("the page cannot be written") : fault;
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
