#include "PerchScan/document/TiffDocument.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace perchscan::document {
namespace {

// An unsigned number of size bytes at offset of fd, in the file's byte order.
bool readNumber(int fd, off_t offset, int size, bool bigEndian, std::uint32_t* value) {
    unsigned char bytes[4] = {};
    if (::pread(fd, bytes, static_cast<std::size_t>(size), offset) != size)
        return false;
    *value = 0;
    for (int i = 0; i < size; ++i)
        *value |= static_cast<std::uint32_t>(bytes[bigEndian ? i : size - 1 - i])
                  << (8 * (size - 1 - i));
    return true;
}

// Ends the chain of directories of the classic TIFF in fd, cut at length, at its last whole
// directory. libtiff links a page's directory to the one before as it starts writing it, so a
// page cut short leaves that link pointing past the end.
bool endDirectoryChain(int fd, qint64 length) {
    unsigned char order[2] = {};
    if (::pread(fd, order, 2, 0) != 2)
        return false;
    const bool bigEndian = order[0] == 'M';
    off_t link = 4; // where the header holds the first directory's offset
    for (int directories = 0; directories < 65536; ++directories) {
        std::uint32_t offset = 0;
        std::uint16_t entries = 0;
        std::uint32_t count = 0;
        if (!readNumber(fd, link, 4, bigEndian, &offset))
            return false;
        if (offset == 0)
            return true;
        const bool whole = offset + 2 <= length && readNumber(fd, offset, 2, bigEndian, &count) &&
                           offset + 2 + 12 * qint64(count) + 4 <= length;
        if (!whole) {
            const unsigned char zero[4] = {};
            return ::pwrite(fd, zero, 4, link) == 4;
        }
        entries = static_cast<std::uint16_t>(count);
        link = static_cast<off_t>(offset + 2 + 12 * entries);
    }
    return false;
}

// Why a page could not be written, as the failed write left it in errno.
QString pageFault() {
    return QStringLiteral("cannot write the TIFF page: %1")
        .arg(QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace

TiffDocument::TiffDocument(const QString& folder) { mFolder = folder; }

TiffDocument::~TiffDocument() {
    if (mTiff)
        TIFFClose(mTiff);
}

bool TiffDocument::addPage(const QImage& page, double dotsPerInch) {
    if (mBroken || (!mTiff && mPages > 0))
        return false; // a failed page ended the file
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
    if (writePage(page, dotsPerInch))
        return true;
    mBroken = !takeBackFailedPage();
    return false;
}

// Cuts the file back to its whole pages, without letting libtiff write more of the failed one.
bool TiffDocument::takeBackFailedPage() {
    const int fd = TIFFFileno(mTiff);
    TIFFCleanup(mTiff); // frees libtiff's state, writes nothing and leaves fd open
    mTiff = nullptr;
    const bool whole =
        mPages > 0 && ::ftruncate(fd, mWholeBytes) == 0 && endDirectoryChain(fd, mWholeBytes);
    return ::close(fd) == 0 && whole;
}

bool TiffDocument::writePage(const QImage& page, double dotsPerInch) {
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
            mError = pageFault();
            return false;
        }
    }
    if (!TIFFWriteDirectory(mTiff)) {
        mError = pageFault();
        return false;
    }
    struct stat status {};
    if (::fstat(TIFFFileno(mTiff), &status) != 0) {
        mError = pageFault();
        return false;
    }
    mWholeBytes = status.st_size;
    ++mPages;
    return true;
}

bool TiffDocument::finish() {
    if (mBroken) {
        discard();
        return false;
    }
    if (!mTiff) {
        if (mPages > 0)
            return true; // cut back to its whole pages after a failed one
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
