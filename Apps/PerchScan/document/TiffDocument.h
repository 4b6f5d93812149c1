#pragma once

#include "PerchScan/document/Document.h"

#include <tiffio.h>

namespace perchscan::document {

// A multi-page TIFF through libtiff (Qt's TIFF writer writes one image a file): black-and-white
// pages CCITT Group 4, grey and colour pages JPEG-compressed; each with its resolution.
class TiffDocument : public Document {
public:
    explicit TiffDocument(const QString& folder);
    ~TiffDocument() override;

    bool addPage(const QImage& page, double dotsPerInch) override;
    bool finish() override;
    QString extension() const override { return QStringLiteral("tif"); }

private:
    bool writePage(const QImage& page, double dotsPerInch);
    bool takeBackFailedPage();

    TIFF* mTiff = nullptr;
    qint64 mWholeBytes = 0; // the file's length after the last whole page
    bool mBroken = false;   // a failed page could not be taken back
};

} // namespace perchscan::document
