/*
 * Tries the .svg and then the .png file name in the bundle and keeps the first path found.
 */
#include "platform/ui/NamedImage.h"

#include "platform/core/Bundle.h"

#include <QImageReader>

namespace perch {

std::optional<NamedImage> NamedImage::imageNamed(const QString& name, const Bundle* bundle) {
    if (!bundle || name.isEmpty())
        return std::nullopt;
    // A name may carry its extension ("Icon.svg") or leave it out ("Icon").
    for (const char* extension : {".svg", ".png"}) {
        // The extension is added unless this one is already there, so "Icon.png" is tried as
        // "Icon.png.svg" first and then as itself.
        const std::string file = name.endsWith(QLatin1String(extension), Qt::CaseInsensitive)
                                     ? name.toStdString()
                                     : name.toStdString() + extension;
        if (auto path = bundle->pathForResource(file))
            return NamedImage(name, QString::fromStdString(*path));
    }
    return std::nullopt;
}

QSize NamedImage::size() const { return QImageReader(mPath).size(); }

} // namespace perch
