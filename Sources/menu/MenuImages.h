#pragma once

#include <QIcon>
#include <QSize>
#include <QString>

#include <optional>

namespace perch::menu {

// An image of a job item's picture: the icon and the logical size it is drawn at.
struct ItemImage {
    QIcon icon;
    QSize size;
};

// The side of a fitted image: system icons and images from files are drawn 16x16.
inline constexpr int kFittedSide = 16;

// The agent's own image of that name, at its own size; nullopt when its resources lack it. A
// bundle's resources do not change while it runs, so each name is looked up once per bundle.
std::optional<ItemImage> namedItemImage(const QString& name);

// icon set to 16x16; nullopt for a null icon.
std::optional<ItemImage> fitted(const QIcon& icon);

} // namespace perch::menu
