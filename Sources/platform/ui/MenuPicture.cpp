/*
 * Draws layered icons into one pixmap and offers the result as a QIcon. The icon's engine holds
 * the picture and calls render for each request, so nothing is cached here; the engine only
 * chooses the scale and where the result goes.
 */
#include "platform/ui/MenuPicture.h"

#include <QIconEngine>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace perch {
namespace {

const QString kEngineKey = QStringLiteral("perch-menu-picture");

// Clones share one constant picture, so copying an engine copies no layers.
class MenuPictureEngine : public QIconEngine {
public:
    explicit MenuPictureEngine(std::shared_ptr<const MenuPicture> picture)
        : mPicture(std::move(picture)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        const QSize canvas = mPicture->canvasSize();
        const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        // A 60x30 canvas painted into a 20x20 rect is drawn 20x10, centred.
        QRect target(QPoint(), canvas.scaled(rect.size(), Qt::KeepAspectRatio));
        target.moveCenter(rect.center());
        painter->drawPixmap(target, mPicture->render(scale, mode));
    }

    QSize actualSize(const QSize&, QIcon::Mode, QIcon::State) override {
        return mPicture->canvasSize();
    }

    // The size asked for is in device pixels. Its height sets the scale, unless it is at least as
    // wide as the canvas, in which case the picture is fitted inside it.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
        const QSize canvas = mPicture->canvasSize();
        // For a 60x20 canvas, a request for 40x40 is narrower than the canvas, so its height gives
        // scale 2 and a 120x40 pixmap. A request for 90x40 gives min(2, 1.5), floored to 1. One
        // for 16x16 gives 0.8, which is raised to 1, so the canvas is never shrunk.
        qreal scale = qreal(size.height()) / canvas.height();
        if (size.width() >= canvas.width())
            scale = std::min(scale, qreal(size.width()) / canvas.width());
        QPixmap result = mPicture->render(std::max<qreal>(1.0, std::floor(scale)), mode);
        // The request was in device pixels, so the pixmap must report its size in them too.
        result.setDevicePixelRatio(1.0);
        return result;
    }

    QString key() const override { return kEngineKey; }
    QIconEngine* clone() const override { return new MenuPictureEngine(mPicture); }

private:
    std::shared_ptr<const MenuPicture> mPicture;
};

} // namespace

MenuPicture::MenuPicture(QSize canvas, std::vector<Layer> layers)
    : mCanvas(canvas), mLayers(std::move(layers)) {}

QPixmap MenuPicture::render(qreal scale, QIcon::Mode mode) const {
    // The pixmap is sized in device pixels, but with its ratio set the painter takes logical
    // coordinates, as the layers give them. Later layers cover earlier ones.
    QPixmap canvas(mCanvas * scale);
    canvas.setDevicePixelRatio(scale);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const Layer& layer : mLayers) {
        // An image of another shape than its place fits inside it, its aspect kept, centred.
        const QPixmap image = layer.image.pixmap(layer.size, scale, mode);
        const QRectF slot(layer.topLeft, layer.size);
        QRectF place(QPointF(),
                     image.deviceIndependentSize().scaled(slot.size(), Qt::KeepAspectRatio));
        place.moveCenter(slot.center());
        // The target is logical, while the source rect is in the image's own pixels.
        painter.drawPixmap(place, image, QRectF(image.rect()));
    }
    return canvas;
}

QIcon MenuPicture::icon() const {
    // The engine gets its own copy, so the icon may outlive this picture. QIcon takes ownership of
    // the engine.
    return QIcon(new MenuPictureEngine(std::make_shared<const MenuPicture>(*this)));
}

} // namespace perch
