// Icons of files, of the folder type and of the default mail application, and the photo
// application, from the desktop's workspace.
#include "menu/ItemIcons.h"

#include "platform/core/Bundle.h"
#include "platform/workspace/Workspace.h"

#include <QFileInfo>

namespace perch::menu {

QIcon fileIcnImage(const QString& path) {
    if (path.isEmpty() || !QFileInfo::exists(path))
        return {};
    return Workspace::shared().iconForFile(path);
}

QIcon defaultOSFolderIcnImage() {
    return Workspace::shared().iconForFileType(QStringLiteral("inode/directory"));
}

QString defaultMailAppPath() {
    return Workspace::shared().defaultApplicationPathForScheme(QStringLiteral("mailto"));
}

QString photoApplicationPath(const Bundle* own) {
    const Value* value = own ? own->objectForInfoDictionaryKey("PerchPhotoApplication") : nullptr;
    const QString name =
        value && value->isString() ? QString::fromStdString(*value->asString()) : QString();
    return name.isEmpty() ? QString() : Workspace::shared().fullPathForApplication(name);
}

} // namespace perch::menu
