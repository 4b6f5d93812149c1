#include "NamedImage.h"

#include "Bundle.h"

#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace perch {
namespace {

// Sizes at which an SVG is rendered for the tray and menus.
constexpr int kRenderedSizes[] = {16, 22, 24, 32, 48, 64};

std::optional<NamedImage> fromSvg(const QString& path, const QString& name) {
    QSvgRenderer renderer(path);
    if (!renderer.isValid())
        return std::nullopt;
    QIcon icon;
    for (int side : kRenderedSizes) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        renderer.render(&painter);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return NamedImage{name, icon, renderer.defaultSize()};
}

} // namespace

std::optional<NamedImage> NamedImage::fromFile(const QString& path, const QString& name) {
    if (path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive))
        return fromSvg(path, name);
    QImageReader reader(path);
    const QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return NamedImage{name, QIcon(QPixmap::fromImage(image)), image.size()};
}

std::optional<NamedImage> NamedImage::imageNamed(const QString& name) {
    const Bundle* bundle = Bundle::main();
    if (!bundle || name.isEmpty())
        return std::nullopt;
    for (const char* extension : {".svg", ".png"}) {
        if (auto path = bundle->pathForResource(name.toStdString() + extension))
            return fromFile(QString::fromStdString(*path), name);
    }
    return std::nullopt;
}

} // namespace perch
