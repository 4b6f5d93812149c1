#include "PerchScan/document/ImageFilesDocument.h"

#include <QDir>
#include <QImageWriter>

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
    QImageWriter writer(path, mFormat == Format::Jpeg ? "jpeg" : "png");
    if (mFormat == Format::Jpeg)
        writer.setQuality(90);
    if (!writer.write(stamped)) {
        mError = writer.errorString();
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
