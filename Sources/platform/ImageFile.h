#pragma once

#include <QImage>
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

} // namespace perch
