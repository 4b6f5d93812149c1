#pragma once

#include <QIcon>
#include <QSize>
#include <QString>

#include <optional>

namespace perch {

class Bundle;

// An image looked up by name among a bundle's resources:
// Resources/<language>.lproj/<name>.svg or .png first, then Resources/<name>.svg or .png. A name
// that ends in ".svg" or ".png" names that file itself.
// Finding it reads nothing; the file is read and drawn when first shown, at the size shown.
class NamedImage {
public:
    // nullopt when bundle is nullptr or has no such image.
    static std::optional<NamedImage> imageNamed(const QString& name, const Bundle* bundle);

    const QString& name() const { return mName; }
    const QString& path() const { return mPath; }
    QIcon icon() const { return QIcon(mPath); }
    // The image's own size: an SVG's declared size, a bitmap's pixel size; invalid when the file
    // is not an image.
    QSize size() const;

private:
    NamedImage(QString name, QString path) : mName(std::move(name)), mPath(std::move(path)) {}

    QString mName;
    QString mPath;
};

} // namespace perch
