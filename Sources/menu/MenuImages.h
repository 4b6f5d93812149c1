#pragma once

#include <QIcon>
#include <QSize>
#include <QString>

#include <optional>

namespace perch {
class Bundle;
}

namespace perch::menu {

// An image of a job item's picture: the icon and the logical size it is drawn at.
struct ItemImage {
    QIcon icon;
    QSize size;
};

// The side of a fitted image: system icons and images from files are drawn 16x16.
inline constexpr int kFittedSide = 16;
// The size an image file is decoded at for a fitted image: 16x16 at a pixel ratio of up to 2.
inline constexpr QSize kFittedDecodeSize(2 * kFittedSide, 2 * kFittedSide);

// The image of that name among own's resources (the agent's bundle), at its own size; nullopt
// when they lack it. A bundle's resources do not change while it runs, so each name is looked up
// once per bundle.
std::optional<ItemImage> namedItemImage(const QString& name, const Bundle* own);

// icon set to 16x16; nullopt for a null icon.
std::optional<ItemImage> fitted(const QIcon& icon);

} // namespace perch::menu
