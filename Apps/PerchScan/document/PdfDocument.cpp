#include "PerchScan/document/PdfDocument.h"

#include "PerchScan/document/JpegEncoder.h"

#include <QDateTime>
#include <QDir>

#include <cerrno>
#include <cstring>

namespace perchscan::document {
namespace {

// The objects finish() writes, whose numbers pages refer to.
constexpr int kCatalogObject = 1;
constexpr int kPagesObject = 2;

QByteArray number(double value) { return QByteArray::number(value, 'f', 3); }

// The image dictionary's entries and the encoded pixels of page.
struct EncodedImage {
    QByteArray entries;
    QByteArray data;
};

// One bit a pixel, rows packed to whole bytes and deflated; a set bit is black when the image's
// colour table says so (as SANE's lineart does), which /Decode tells the reader.
EncodedImage oneBitImage(const QImage& page) {
    const QImage image =
        page.format() == QImage::Format_Mono ? page : page.convertToFormat(QImage::Format_Mono);
    const qsizetype rowBytes = (image.width() + 7) / 8;
    QByteArray rows(rowBytes * image.height(), Qt::Uninitialized);
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(rows.data() + y * rowBytes, image.constScanLine(y),
                    static_cast<std::size_t>(rowBytes));
    const bool setBitIsBlack = image.colorCount() == 2 && qGray(image.color(1)) < 128;
    // qCompress puts the length before the zlib stream; FlateDecode reads the stream alone.
    return {"/ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /FlateDecode" +
                QByteArray(setBitIsBlack ? " /Decode [1 0]" : ""),
            qCompress(rows).mid(4)};
}

EncodedImage encodeImage(const QImage& page, int jpegQuality, QString* error) {
    if (page.depth() == 1)
        return oneBitImage(page);
    // The colour space is the one the encoder chose.
    bool grey = false;
    QByteArray data = encodeJpeg(page, jpegQuality, &grey, error);
    return {grey ? "/ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /DCTDecode"
                 : "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode",
            std::move(data)};
}

} // namespace

PdfDocument::PdfDocument(const QString& folder, int jpegQuality) : mJpegQuality(jpegQuality) {
    mFolder = folder;
}

bool PdfDocument::failed(const QString& what) {
    mError = what;
    return false;
}

bool PdfDocument::write(const QByteArray& bytes) {
    errno = 0;
    if (mFile.write(bytes) != bytes.size()) {
        const QString fault = writeFault(mFile);
        return failed(fault.isEmpty() ? QStringLiteral("the file cannot be written") : fault);
    }
    return true;
}

int PdfDocument::beginObject(int number) {
    if (number == 0) {
        mOffsets.push_back(0);
        number = static_cast<int>(mOffsets.size());
    }
    mOffsets[static_cast<std::size_t>(number - 1)] = mFile.pos();
    return write(QByteArray::number(number) + " 0 obj\n") ? number : 0;
}

bool PdfDocument::writeObject(int number, const QByteArray& body) {
    return beginObject(number) != 0 && write(body + "\nendobj\n");
}

bool PdfDocument::writeStream(const QByteArray& dictionary, const QByteArray& data) {
    return beginObject() != 0 &&
           write("<< " + dictionary + " /Length " + QByteArray::number(data.size()) +
                 " >>\nstream\n") &&
           write(data) && write("\nendstream\nendobj\n");
}

bool PdfDocument::start() {
    QDir().mkpath(mFolder);
    const QString path = newTemporary();
    if (path.isEmpty())
        return false;
    mFile.setFileName(path);
    // Unbuffered: a write that fails fails at once, at the page it belongs to.
    if (!mFile.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return failed(mFile.errorString());
    mOffsets.assign(2, 0); // the catalog and the page tree come last
    // A comment of bytes above 127 tells tools the file is binary.
    return write("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n");
}

bool PdfDocument::addPage(const QImage& page, double dotsPerInch) {
    if (dotsPerInch <= 0 || page.isNull())
        return failed(QStringLiteral("the page has no size"));
    if (mBroken)
        return false;
    if (!mFile.isOpen() && !start())
        return false;
    const std::size_t objects = mOffsets.size();
    const qint64 whole = mFile.pos();
    if (writePage(page, dotsPerInch))
        return true;
    // Back to the end of the last whole page, which also gives back the room a full disk needs
    // for the page tree and the table.
    mOffsets.resize(objects);
    mBroken = !mFile.resize(whole) || !mFile.seek(whole);
    mFile.unsetError();
    return false;
}

bool PdfDocument::writePage(const QImage& page, double dotsPerInch) {
    QString error;
    const EncodedImage image = encodeImage(page, mJpegQuality, &error);
    if (image.data.isEmpty())
        return failed(error);
    const QByteArray width = number(page.width() * 72.0 / dotsPerInch);
    const QByteArray height = number(page.height() * 72.0 / dotsPerInch);
    if (!writeStream("/Type /XObject /Subtype /Image /Width " + QByteArray::number(page.width()) +
                         " /Height " + QByteArray::number(page.height()) + ' ' + image.entries,
                     image.data))
        return false;
    const int imageObject = static_cast<int>(mOffsets.size());
    if (!writeStream({}, "q " + width + " 0 0 " + height + " 0 0 cm /Im0 Do Q"))
        return false;
    const int pageObject = beginObject();
    if (pageObject == 0 ||
        !write("<< /Type /Page /Parent " + QByteArray::number(kPagesObject) +
               " 0 R /MediaBox [0 0 " + width + ' ' + height + "] /Resources << /XObject << /Im0 " +
               QByteArray::number(imageObject) + " 0 R >> >> /Contents " +
               QByteArray::number(imageObject + 1) + " 0 R >>\nendobj\n"))
        return false;
    mPageObjects.push_back(pageObject);
    ++mPages;
    return true;
}

bool PdfDocument::finish() {
    if (mPageObjects.empty())
        return failed(QStringLiteral("no page was scanned"));
    if (mBroken) {
        mFile.close();
        discard();
        return false;
    }
    QByteArray kids;
    for (const int page : mPageObjects)
        kids += QByteArray::number(page) + " 0 R ";
    const QByteArray created =
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1();
    bool written =
        writeObject(kPagesObject, "<< /Type /Pages /Kids [" + kids.trimmed() + "] /Count " +
                                      QByteArray::number(mPages) + " >>") &&
        writeObject(kCatalogObject, "<< /Type /Catalog /Pages 2 0 R >>");
    const int info = written ? beginObject() : 0;
    written = info != 0 &&
              write("<< /Producer (PerchScan) /CreationDate (D:" + created + "Z) >>\nendobj\n");
    const qint64 table = mFile.pos();
    QByteArray xref =
        "xref\n0 " + QByteArray::number(mOffsets.size() + 1) + "\n" + "0000000000 65535 f\r\n";
    for (const qint64 offset : mOffsets)
        xref += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n\r\n";
    written =
        written &&
        write(xref + "trailer\n<< /Size " + QByteArray::number(mOffsets.size() + 1) + " /Root " +
              QByteArray::number(kCatalogObject) + " 0 R /Info " + QByteArray::number(info) +
              " 0 R >>\nstartxref\n" + QByteArray::number(table) + "\n%%EOF\n");
    mFile.close(); // a write that failed has said why (write())
    if (written && mFile.error() != QFileDevice::NoError)
        written = failed(mFile.errorString());
    if (!written)
        discard();
    return written;
}

} // namespace perchscan::document
