#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace perchscan::document {

// The quality scans are commonly stored at as JPEG: text stays sharp, a colour A4 page at 300 dpi
// takes a few megabytes.
inline constexpr int kScanJpegQuality = 75;

// page as a baseline JPEG through libjpeg: one grey component for a grey page (Grayscale8, or any
// page whose colours are all grey), three for colour. An empty array, with the reason in error,
// when it cannot be encoded.
QByteArray encodeJpeg(const QImage& page, int quality, QString* error);

} // namespace perchscan::document
