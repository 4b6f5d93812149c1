#pragma once

#include <QImage>
#include <QSize>
#include <QString>

namespace perch {

// The largest image file read, and the most memory one decoded image may take.
inline constexpr qsizetype kMaxImageFileBytes = 16 * 1024 * 1024;
inline constexpr int kMaxImageMegabytes = 64;

// The image stored in the file at path, decoded safely: only a regular file of at most
// kMaxImageFileBytes, read without blocking (readOutsideFile), then decoded from memory by the Qt
// image plug-ins under an allocation limit of kMaxImageMegabytes. A null QImage for anything else:
// a fifo, a device, a folder, a dangling or looping link, an unreadable or empty file, a file that
// holds no image, one that would decode to more than the limit (a decompression bomb), an SVG
// document that names an outside file (the SVG plug-in would open it) and compressed SVG.
QImage readImageFile(const QString& path);

// What a fitted read gives: the image (null when there is none), and whether the file was left
// undecoded because its pixels would have gone past the budget.
struct FittedImage {
    QImage image;
    bool overBudget = false;
};

// The image in the file at path, read and checked as readImageFile does, decoded to fit within
// fit (aspect ratio kept, never enlarged): JPEG is decoded at a fraction of its size, so the
// allocation limit applies to that fraction and a photograph larger than the limit is shown; the
// other plug-ins decode the whole image, which is then scaled down at once, so that only the
// fitted image is kept. The pixels decoded are taken from pixelBudget; a file that would decode
// more than is left is not decoded.
FittedImage readImageFileFitted(const QString& path, const QSize& fit, qint64& pixelBudget);

} // namespace perch
