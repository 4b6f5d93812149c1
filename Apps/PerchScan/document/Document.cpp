/*
 * Holds what the document formats share: creating and tracking temporary files, explaining failed
 * writes, and choosing the class for a format.
 */
#include "PerchScan/document/Document.h"

#include "PerchScan/document/ImageFilesDocument.h"
#include "PerchScan/document/JpegEncoder.h"
#include "PerchScan/document/PdfDocument.h"
#include "PerchScan/document/TiffDocument.h"

#include <QFile>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>

namespace perchscan::document {

Document::~Document() = default;

void Document::discard() {
    for (const QString& file : std::as_const(mFiles))
        QFile::remove(file);
    // Forgetting the names makes a second call harmless.
    mFiles.clear();
}

QString Document::newTemporary() {
    QTemporaryFile file(mFolder + QStringLiteral("/.perchscan-XXXXXX.") + extension() +
                        QLatin1String(kTemporarySuffix));
    // The file must outlive this QTemporaryFile; the caller reopens it by name, and discard()
    // finds it through mFiles.
    file.setAutoRemove(false);
    if (!file.open()) {
        mError = QStringLiteral("cannot write in %1: %2").arg(mFolder, file.errorString());
        return {};
    }
    mFiles << file.fileName();
    return file.fileName();
}

QString Document::writeFault(const QFileDevice& file) {
    // The caller must set errno to 0 before writing, or an older value could be reported. Values
    // outside this list are ignored in favour of Qt's own error.
    for (const int storage : {ENOSPC, EDQUOT, EFBIG, EIO, EROFS})
        if (errno == storage)
            return QString::fromLocal8Bit(std::strerror(errno));
    return file.error() != QFileDevice::NoError ? file.errorString() : QString();
}

std::unique_ptr<Document> makeDocument(Format format, const QString& folder) {
    switch (format) {
    case Format::Pdf:
        return std::make_unique<PdfDocument>(folder, kScanJpegQuality);
    case Format::Tiff:
        return std::make_unique<TiffDocument>(folder);
    case Format::Png:
    case Format::Jpeg:
        return std::make_unique<ImageFilesDocument>(format, folder);
    }
    // Reached only by a value that is none of the enumerators.
    return nullptr;
}

} // namespace perchscan::document
