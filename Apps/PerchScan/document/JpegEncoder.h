#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace perchscan::document {

// The quality scans are commonly stored at as JPEG: text stays sharp, a colour A4 page at 300 dpi
// takes a few megabytes.
inline constexpr int kScanJpegQuality = 75;

// page as a baseline JPEG through libjpeg: one grey component for a grey page (Grayscale8, or a
// page of another format but 32-bit and 24-bit colour whose colours are all grey), three for
// colour; *grey says which. An empty array, with the reason in error,
// when it cannot be encoded.
QByteArray encodeJpeg(const QImage& page, int quality, bool* grey, QString* error);

} // namespace perchscan::document
