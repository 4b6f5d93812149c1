/*
 * Supplies job item images with the size they are drawn at, either by name from a bundle at the
 * image's own size, or from an icon given the fixed side.
 */
#include "menu/MenuImages.h"

#include "platform/core/Bundle.h"
#include "platform/ui/NamedImage.h"

#include <QHash>

namespace perch::menu {

std::optional<ItemImage> namedItemImage(const QString& name, const Bundle* own) {
    static QHash<QString, std::optional<ItemImage>> found;
    const QString key =
        (own ? QString::fromStdString(own->bundlePath()) : QString()) + u'\n' + name;
    if (const auto known = found.constFind(key); known != found.constEnd())
        return *known;
    // A missing image or an invalid size leaves this empty, and the empty result is stored too, so
    // a failed name is not looked up again.
    std::optional<ItemImage> image;
    if (const auto named = NamedImage::imageNamed(name, own)) {
        const QSize size = named->size();
        if (size.isValid())
            image = ItemImage{named->icon(), size};
    }
    found.insert(key, image);
    return image;
}

std::optional<ItemImage> fitted(const QIcon& icon) {
    if (icon.isNull())
        return std::nullopt;
    return ItemImage{icon, QSize(kFittedSide, kFittedSide)};
}

} // namespace perch::menu
