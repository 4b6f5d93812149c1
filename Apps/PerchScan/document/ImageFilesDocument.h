#pragma once

#include "PerchScan/document/Document.h"

namespace perchscan::document {

// One PNG or JPEG file a page, through Qt's image writer, each carrying its scanned resolution.
class ImageFilesDocument : public Document {
public:
    ImageFilesDocument(Format format, const QString& folder);

    bool addPage(const QImage& page, double dotsPerInch) override;
    bool finish() override;
    QString extension() const override;

private:
    const Format mFormat;
};

} // namespace perchscan::document
