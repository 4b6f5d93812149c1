/*
 * Finds an image by name in the main bundle's resources, where an SVG wins over a PNG of the same
 * name, and reads its size through QImageReader.
 */
#include "NamedImage.h"

#include "Bundle.h"

#include <QImageReader>

namespace perch {

std::optional<NamedImage> NamedImage::imageNamed(const QString& name) {
    const Bundle* bundle = Bundle::main();
    if (!bundle || name.isEmpty())
        return std::nullopt;
    for (const char* extension : {".svg", ".png"}) {
        if (auto path = bundle->pathForResource(name.toStdString() + extension))
            return NamedImage(name, QString::fromStdString(*path));
    }
    return std::nullopt;
}

QSize NamedImage::size() const { return QImageReader(mPath).size(); }

} // namespace perch
