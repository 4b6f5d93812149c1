#include "PerchScan/document/TiffDocument.h"

#include <QDir>
#include <QFile>

#include <vector>

namespace perchscan::document {

TiffDocument::TiffDocument(const QString& folder) { mFolder = folder; }

TiffDocument::~TiffDocument() {
    if (mTiff)
        TIFFClose(mTiff);
}

bool TiffDocument::addPage(const QImage& page, double dotsPerInch) {
    if (!mTiff) {
        QDir().mkpath(mFolder);
        const QString path = newTemporary();
        if (path.isEmpty())
            return false;
        mTiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
        if (!mTiff) {
            mError = QStringLiteral("cannot write %1").arg(path);
            return false;
        }
    }
    const bool mono = page.format() == QImage::Format_Mono;
    const QImage image = mono                 ? page
                         : page.isGrayscale() ? page.convertToFormat(QImage::Format_Grayscale8)
                                              : page.convertToFormat(QImage::Format_RGB888);
    const bool grey = image.format() == QImage::Format_Grayscale8;
    TIFFSetField(mTiff, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(image.width()));
    TIFFSetField(mTiff, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(image.height()));
    TIFFSetField(mTiff, TIFFTAG_BITSPERSAMPLE, mono ? 1 : 8);
    TIFFSetField(mTiff, TIFFTAG_SAMPLESPERPIXEL, mono || grey ? 1 : 3);
    TIFFSetField(mTiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(mTiff, TIFFTAG_XRESOLUTION, static_cast<float>(dotsPerInch));
    TIFFSetField(mTiff, TIFFTAG_YRESOLUTION, static_cast<float>(dotsPerInch));
    TIFFSetField(mTiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(mTiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    TIFFSetField(mTiff, TIFFTAG_PAGENUMBER, static_cast<uint16_t>(mPages),
                 static_cast<uint16_t>(0));
    if (mono) {
        // A set bit is black in the scan; PHOTOMETRIC_MINISWHITE says so.
        const bool whiteIsZero = page.colorCount() == 2 && page.color(0) == qRgb(255, 255, 255);
        TIFFSetField(mTiff, TIFFTAG_PHOTOMETRIC,
                     whiteIsZero ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK);
        TIFFSetField(mTiff, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    } else {
        TIFFSetField(mTiff, TIFFTAG_PHOTOMETRIC, grey ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
        TIFFSetField(mTiff, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
        TIFFSetField(mTiff, TIFFTAG_JPEGQUALITY, 90);
    }
    TIFFSetField(mTiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(mTiff, 0) / 8 * 8 + 8);
    std::vector<uchar> row(static_cast<std::size_t>(image.bytesPerLine()));
    for (int y = 0; y < image.height(); ++y) {
        std::copy_n(image.constScanLine(y), row.size(), row.begin());
        if (TIFFWriteScanline(mTiff, row.data(), static_cast<uint32_t>(y), 0) < 0) {
            mError = QStringLiteral("cannot write the TIFF page");
            return false;
        }
    }
    if (!TIFFWriteDirectory(mTiff)) {
        mError = QStringLiteral("cannot write the TIFF page");
        return false;
    }
    ++mPages;
    return true;
}

bool TiffDocument::finish() {
    if (!mTiff) {
        mError = QStringLiteral("no page was scanned");
        return false;
    }
    const bool flushed = TIFFFlush(mTiff) == 1;
    TIFFClose(mTiff);
    mTiff = nullptr;
    if (!flushed) {
        mError = QStringLiteral("cannot complete the TIFF file");
        discard();
    }
    return flushed;
}

} // namespace perchscan::document
