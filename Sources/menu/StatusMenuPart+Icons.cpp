// The 37x16 pictures of the job items: the function image by function type, with the agent's
// fixed images standing in, and the first-scan image with the device-button badge.
#include "menu/StatusMenuPart.h"

#include "menu/ItemIcons.h"
#include "menu/MenuModel.h"
#include "platform/ui/MenuPicture.h"
#include "platform/workspace/ImageFileCache.h"
#include "platform/workspace/Workspace.h"

#include <QFileInfo>
#include <QPixmap>

namespace perch::menu {

namespace {

// The canvas of a job item's picture and where its two images go (from the left).
constexpr QSize kCanvasSize(37, 16);
constexpr int kBadgeX = 0;
constexpr int kFunctionImageX = 21;
// The square picture trays show: the function image whole, the badge as an emblem in its
// bottom-right corner.
constexpr QSize kSquareSize(16, 16);
constexpr int kEmblemSide = 9;

// The badge drawn on the first-scan job while the device's button is usable.
const QString sButtonStrings = QStringLiteral("16pix_device_button_white");

std::optional<ItemImage> named(const char* name, const Bundle* own) {
    return namedItemImage(QString::fromLatin1(name), own);
}

// icon fitted, or own's fixed image fallbackName when there is none.
std::optional<ItemImage> fittedOr(const QIcon& icon, const char* fallbackName, const Bundle* own) {
    if (auto image = fitted(icon))
        return image;
    return named(fallbackName, own);
}

// The layer for image with its left edge at x, resting on the canvas's bottom edge.
MenuPicture::Layer layerAt(const ItemImage& image, int x) {
    return {image.icon, QPoint(x, kCanvasSize.height() - image.size.height()), image.size};
}

} // namespace

std::optional<ItemImage>
StatusMenuPart::createFuncItemIcon(std::int32_t funcType,
                                   const std::optional<QString>& path) const {
    switch (funcType) {
    case kSaveAsFile:
        return fittedOr(defaultOSFolderIcnImage(), "16pix_save_as_file_white", mOwnBundle);
    case kAttachToMail:
        return fittedOr(fileIcnImage(defaultMailAppPath()), "16pix_attach_to_email_white",
                        mOwnBundle);
    case kPrint: {
        const QString application =
            path ? Workspace::shared().fullPathForApplication(*path) : QString();
        return fittedOr(fileIcnImage(application), "16pix_print_white", mOwnBundle);
    }
    case kOpenByApplication:
        return fittedOr(fileIcnImage(path.value_or(QString())), "16pix_open_by_app_white",
                        mOwnBundle);
    case kGeneral:
        if (path && QFileInfo::exists(*path)) {
            const QImage image = ImageFileCache::shared().image(*path, kFittedDecodeSize);
            if (!image.isNull())
                return fitted(QIcon(QPixmap::fromImage(image)));
            if (auto icon = fitted(fileIcnImage(*path)))
                return icon;
        }
        return named("general_16", mOwnBundle);
    default:
        return std::nullopt;
    }
}

void StatusMenuPart::setJobMenuImg(MenuItem& item, bool isFoaMenu, std::int32_t btnStatus,
                                   const std::optional<ItemImage>& funcImg) const {

    std::vector<MenuPicture::Layer> wide;
    std::vector<MenuPicture::Layer> square;
    const std::optional<ItemImage> function =
        isFoaMenu ? named("16pix_first_scan_white", mOwnBundle) : funcImg;
    if (function)
        square.push_back({function->icon, QPoint(0, 0), kSquareSize});
    if (isFoaMenu && btnStatus == 1) {
        if (const auto badge = namedItemImage(sButtonStrings, mOwnBundle)) {
            wide.push_back(layerAt(*badge, kBadgeX));
            const int corner = kSquareSize.width() - kEmblemSide;
            square.push_back(
                {badge->icon, QPoint(corner, corner), QSize(kEmblemSide, kEmblemSide)});
        }
    }
    if (function)
        wide.push_back(layerAt(*function, kFunctionImageX));
    item.picture = MenuPicture(kCanvasSize, std::move(wide)).icon();
    item.square = MenuPicture(kSquareSize, std::move(square)).icon();
}

} // namespace perch::menu
