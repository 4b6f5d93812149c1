#pragma once

#include "PerchScan/document/Document.h"

#include <QByteArray>
#include <QFile>

#include <vector>

namespace perchscan::document {

// A multi-page PDF written object by object as the pages come: each page the physical size of
// its scan, its one image at the scanned resolution; colour pages as colour JPEG, grey pages as
// grey JPEG (at jpegQuality), black-and-white pages as one bit a pixel, deflated. The page tree,
// the cross-reference table and the trailer are written by finish(), so memory holds only the
// objects' offsets.
class PdfDocument : public Document {
public:
    explicit PdfDocument(const QString& folder, int jpegQuality);

    bool addPage(const QImage& page, double dotsPerInch) override;
    bool finish() override;
    QString extension() const override { return QStringLiteral("pdf"); }

private:
    bool start();
    bool writePage(const QImage& page, double dotsPerInch);
    bool failed(const QString& what);
    bool write(const QByteArray& bytes);
    // Starts object number, or the next new one when 0 ("n 0 obj"), and records where it begins;
    // its number, 0 when it cannot be written.
    int beginObject(int number = 0);
    bool writeObject(int number, const QByteArray& body);
    bool writeStream(const QByteArray& dictionary, const QByteArray& data);

    const int mJpegQuality;
    QFile mFile;
    std::vector<qint64> mOffsets; // of object n at n - 1
    std::vector<int> mPageObjects;
    bool mBroken = false; // a failed page could not be taken back: the file cannot be completed
};

} // namespace perchscan::document
