#include "platform/workspace/ImageFile.h"

#include "platform/core/OutsideFile.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QXmlStreamReader>

#include <algorithm>

namespace perch {
namespace {

// What an image of size takes once decoded, at four bytes a pixel.
bool fitsTheLimit(const QSize& size) {
    return static_cast<qint64>(size.width()) * size.height() * 4 <=
           static_cast<qint64>(kMaxImageMegabytes) * 1024 * 1024;
}

// The most the reader decodes of an image declared at declared when it is asked for fit. The JPEG
// plug-in decodes at a fraction of the full size: the power of two (at most 8) that the image is
// larger than fit by, halved when it favours quality; the halved fraction is counted, so the count
// is never below what is decoded. Every other plug-in decodes the whole image and scales it
// afterwards.
QSize decodedSize(const QByteArray& format, const QSize& declared, const QSize& fit) {
    if (format != "jpeg" || !fit.isValid() || fit.isEmpty())
        return declared;
    const int ratio = std::min(declared.width() / fit.width(), declared.height() / fit.height());
    int denominator = 1;
    while (denominator < 8 && denominator * 2 <= ratio)
        denominator *= 2;
    denominator = std::max(1, denominator / 2);
    return {(declared.width() + denominator - 1) / denominator,
            (declared.height() + denominator - 1) / denominator};
}

// Whether an SVG document names no outside file: the SVG plug-in opens what an element's href
// names, and a fifo or a device there would block it or feed it without end. Only references
// inside the document ("#id") and data: URLs are let through; a document that does not parse is
// refused here too.
bool svgIsSelfContained(const QByteArray& data) {
    QXmlStreamReader xml(data);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        for (const QXmlStreamAttribute& attribute : xml.attributes()) {
            if (attribute.name() != QLatin1String("href"))
                continue;
            const QStringView value = attribute.value().trimmed();
            if (!value.startsWith(QLatin1Char('#')) &&
                !value.startsWith(QLatin1String("data:"), Qt::CaseInsensitive))
                return false;
        }
    }
    return !xml.hasError();
}

// The image in the file at path decoded as readImageFile says; fitted to fit when it is valid,
// its declared pixels taken from pixelBudget when there is one.
FittedImage decodeImageFile(const QString& path, const QSize& fit, qint64* pixelBudget) {
    const auto bytes = readOutsideFile(QFile::encodeName(path).toStdString(),
                                       static_cast<std::size_t>(kMaxImageFileBytes));
    if (!bytes || bytes->empty())
        return {};
    const QByteArray data =
        QByteArray::fromRawData(bytes->data(), static_cast<qsizetype>(bytes->size()));
    QBuffer buffer;
    buffer.setData(data);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer);
    reader.setAllocationLimit(kMaxImageMegabytes);
    // Compressed SVG cannot be looked into before it is drawn, so it is not drawn.
    const QByteArray format = reader.format();
    if (format == "svgz" || (format == "svg" && !svgIsSelfContained(data)))
        return {};
    // The size decoded is refused before anything is decoded: not every plug-in checks the
    // allocation limit itself.
    const QSize declared = reader.size();
    const QSize decoded = decodedSize(format, declared, fit);
    if (declared.isValid() && !fitsTheLimit(decoded))
        return {};
    if (pixelBudget) {
        // A plug-in that declares no size is charged as if it filled the allocation limit.
        const qint64 pixels = declared.isValid()
                                  ? static_cast<qint64>(decoded.width()) * decoded.height()
                                  : qint64{kMaxImageMegabytes} * 1024 * 1024 / 4;
        if (pixels > *pixelBudget)
            return {QImage(), true};
        *pixelBudget -= pixels;
    }
    const bool fitting = fit.isValid() && declared.isValid() &&
                         (declared.width() > fit.width() || declared.height() > fit.height());
    if (fitting)
        reader.setScaledSize(declared.scaled(fit, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage image = reader.read();
    if (image.isNull() || !fitsTheLimit(image.size()))
        return {};
    if (fit.isValid() && (image.width() > fit.width() || image.height() > fit.height()))
        image = image.scaled(fit, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return {image, false};
}

} // namespace

QImage readImageFile(const QString& path) { return decodeImageFile(path, QSize(), nullptr).image; }

FittedImage readImageFileFitted(const QString& path, const QSize& fit, qint64& pixelBudget) {
    return decodeImageFile(path, fit, &pixelBudget);
}

} // namespace perch
