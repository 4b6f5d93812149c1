// Icons of files, of the folder type and of the default mail application, and the photo
// application, from the desktop's workspace.
#include "agent/PerchApp_Utility.h"

#include "platform/workspace/Workspace.h"

#include <QFileInfo>

QIcon PerchApp_Utility::fileIcnImage(const QString& path) {
    if (path.isEmpty() || !QFileInfo::exists(path))
        return {};
    return perch::Workspace::shared().iconForFile(path);
}

QIcon PerchApp_Utility::defaultOSFolderIcnImage() {
    return perch::Workspace::shared().iconForFileType(QStringLiteral("inode/directory"));
}

QString PerchApp_Utility::defaultMailAppPath() {
    return perch::Workspace::shared().defaultApplicationPathForScheme(QStringLiteral("mailto"));
}

QString PerchApp_Utility::photoApplicationPath() {
    const QString name = stringFromInfoDict(QStringLiteral("PerchPhotoApplication"));
    return name.isEmpty() ? QString() : perch::Workspace::shared().fullPathForApplication(name);
}
