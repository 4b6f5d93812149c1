#pragma once

#include "PerchScan/document/Document.h"

#include <QFile>
#include <QPainter>

#include <memory>

class QPdfWriter;

namespace perchscan::document {

// A multi-page PDF through Qt's PDF writer: each page the physical size of its scan, its image at
// the scanned resolution; colour and grey pages JPEG-compressed, black-and-white pages as
// one-bit images.
class PdfDocument : public Document {
public:
    explicit PdfDocument(const QString& folder);
    ~PdfDocument() override;

    bool addPage(const QImage& page, double dotsPerInch) override;
    bool finish() override;
    QString extension() const override { return QStringLiteral("pdf"); }

private:
    bool failed(const QString& what);

    QFile mFile;
    std::unique_ptr<QPdfWriter> mWriter;
    QPainter mPainter;
};

} // namespace perchscan::document
