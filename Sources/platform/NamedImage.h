#pragma once

#include <QIcon>
#include <QSize>
#include <QString>

#include <optional>

namespace perch {

// An image looked up by name among the running program's bundle resources:
// Resources/<language>.lproj/<name>.svg or .png first, then Resources/<name>.svg or .png.
struct NamedImage {
    QString name;
    QIcon icon;
    // The image's own size: an SVG's declared size, a PNG's pixel size.
    QSize size;

    static std::optional<NamedImage> imageNamed(const QString& name);
    // Loads an image file (SVG or any format Qt reads); nullopt when it is not an image.
    static std::optional<NamedImage> fromFile(const QString& path, const QString& name = {});
};

} // namespace perch
