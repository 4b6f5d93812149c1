// Icons for files and file types: bundle icons, desktop entry icons, the theme's MIME icons.
#include "platform/workspace/Workspace.h"

#include "platform/core/Bundle.h"
#include "platform/core/OutsideFile.h"
#include "platform/workspace/DesktopEntries.h"
#include "platform/workspace/IconTheme.h"
#include "platform/workspace/ImageFileCache.h"

#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QPixmap>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace perch {
namespace {

// How much of a file is read to tell its MIME type by its contents.
constexpr std::size_t kMimeSniffBytes = 16 * 1024;
// The largest desktop entry read.
constexpr std::size_t kMaxDesktopEntryBytes = 1024 * 1024;

// Icon files are decoded at most this large: menus and panels draw them smaller.
constexpr QSize kIconDecodeSize(64, 64);

QIcon iconFromImageFile(const QString& path) {
    const QImage image = ImageFileCache::shared().image(path, kIconDecodeSize);
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

// The files a bundle's CFBundleIconFile may name: the name as it stands, then with each image
// extension added. A name ending in ".icns", as bundles made for another platform write it, has
// that extension taken off first, so that an SVG or PNG held in its place is found too.
std::vector<std::string> bundleIconFiles(const std::string& name) {
    constexpr std::size_t kIcnsLength = 5;
    const bool icns = name.size() > kIcnsLength &&
                      QString::fromStdString(name).endsWith(u".icns", Qt::CaseInsensitive);
    const std::string stem = icns ? name.substr(0, name.size() - kIcnsLength) : name;
    std::vector<std::string> files{name};
    for (const char* extension : {".svg", ".png", ".icns"})
        if (stem + extension != name)
            files.push_back(stem + extension);
    return files;
}

// The icon that a bundle's CFBundleIconFile names in its resources; null when it names none that
// can be read.
QIcon bundleIcon(const Bundle& bundle) {
    const Value* name = bundle.infoDictionary().find("CFBundleIconFile");
    if (!name || !name->isString() || name->asString()->empty())
        return {};
    for (const std::string& file : bundleIconFiles(*name->asString())) {
        if (const auto path = bundle.pathForResource(file)) {
            QIcon icon = iconFromImageFile(QFile::decodeName(path->c_str()));
            if (!icon.isNull())
                return icon;
        }
    }
    return {};
}

QIcon desktopEntryIcon(const std::string& path) {
    const auto text = readOutsideFile(path, kMaxDesktopEntryBytes);
    const auto icon = text ? desktop::entryIcon(*text) : std::nullopt;
    if (!icon)
        return {};
    const QString name = QString::fromStdString(*icon);
    if (name.startsWith(QLatin1Char('/')))
        return iconFromImageFile(name);
    return themeIcon({name});
}

// The MIME type of the regular file at path, by its name and its first bytes; by its name alone
// when it cannot be read.
QMimeType regularFileType(const QString& path, const std::string& nativePath) {
    QMimeDatabase database;
    if (const auto head = readOutsideFileHead(nativePath, kMimeSniffBytes))
        return database.mimeTypeForFileNameAndData(path, QByteArray::fromStdString(*head));
    return database.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
}

QIcon mimeTypeIcon(const QMimeType& type) {
    if (!type.isValid())
        return {};
    return themeIcon({type.iconName(), type.genericIconName()});
}

} // namespace

QIcon Workspace::iconForFile(const QString& path) const {
    if (path.isEmpty())
        return {};
    const std::string nativePath = QFile::encodeName(path).toStdString();
    struct stat status {};
    if (stat(nativePath.c_str(), &status) != 0)
        return {};
    if (S_ISDIR(status.st_mode)) {
        if (QDir::cleanPath(path).endsWith(QLatin1String(".app"))) {
            if (const auto bundle = Bundle::withPath(nativePath)) {
                QIcon icon = bundleIcon(*bundle);
                if (icon.isNull())
                    icon = themeIcon({QStringLiteral("application-x-executable")});
                if (!icon.isNull())
                    return icon;
            }
        }
        return iconForFileType(QStringLiteral("inode/directory"));
    }
    if (!S_ISREG(status.st_mode))
        return {};
    if (path.endsWith(QLatin1String(".desktop"))) {
        if (QIcon icon = desktopEntryIcon(nativePath); !icon.isNull())
            return icon;
    }
    return mimeTypeIcon(regularFileType(path, nativePath));
}

QIcon Workspace::iconForFileType(const QString& mimeType) const {
    return mimeTypeIcon(QMimeDatabase().mimeTypeForName(mimeType));
}

} // namespace perch
