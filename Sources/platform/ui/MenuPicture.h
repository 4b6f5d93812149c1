#pragma once

#include <QIcon>
#include <QPoint>
#include <QSize>

#include <memory>
#include <vector>

class QPixmap;

namespace perch {

// A picture put together from images placed on a transparent canvas of a fixed logical size, as
// a menu item shows it. Each image fills its place; one of another shape is fitted inside it, its
// aspect kept and centred, the rest of the place left transparent. It is drawn afresh at whatever
// device pixel ratio it is asked for, from the images themselves, so that it stays sharp on any
// screen.
class MenuPicture {
public:
    struct Layer {
        QIcon image;
        QPoint topLeft; // logical, from the canvas's top-left corner
        QSize size;     // logical
    };

    MenuPicture(QSize canvas, std::vector<Layer> layers);

    QSize canvasSize() const { return mCanvas; }
    const std::vector<Layer>& layers() const { return mLayers; }

    // The picture at scale (device pixels per logical pixel), its device pixel ratio set.
    QPixmap render(qreal scale, QIcon::Mode mode = QIcon::Normal) const;

    // An icon that always answers the whole canvas, whatever size it is asked for: a menu or a
    // tray host that asks for a square small icon receives the full wide picture, at the scale
    // its height asks for, rather than the picture squeezed into the square.
    QIcon icon() const;

private:
    QSize mCanvas;
    std::vector<Layer> mLayers;
};

} // namespace perch
