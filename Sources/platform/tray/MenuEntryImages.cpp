#include "platform/tray/MenuEntryImages.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

#include <cmath>

namespace perch::tray {
namespace {

// The opacity a disabled entry's picture is drawn with.
constexpr qreal kDimmedOpacity = 0.4;

} // namespace

QString dbusMenuLabel(const QString& title) {
    QString label = title;
    label.replace(QLatin1Char('_'), QStringLiteral("__"));
    return label;
}

int menuIconSide() {
    qreal ratio = 1.0;
    for (const QScreen* screen : QGuiApplication::screens())
        ratio = std::max(ratio, screen->devicePixelRatio());
    return menuIconLogicalSide() * static_cast<int>(std::floor(ratio));
}

QImage squareImage(const QIcon& icon, int side, bool enabled) {
    if (icon.isNull())
        return {};
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    if (!enabled)
        painter.setOpacity(kDimmedOpacity);
    // Asked for in device pixels, so that a picture drawn from its parts is drawn at that scale.
    const QPixmap pixmap = icon.pixmap(QSize(side, side), 1.0);
    QSize size = pixmap.size().scaled(side, side, Qt::KeepAspectRatio);
    QRect place(QPoint(), size);
    place.moveCenter(QRect(0, 0, side, side).center());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(place, pixmap);
    return image;
}

QByteArray pngData(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace perch::tray
