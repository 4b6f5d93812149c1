// Icons of files, of the folder type and of the default mail application, and the photo
// application: the menu's (menu/ItemIcons.h).
#include "agent/PerchApp_Utility.h"

#include "menu/ItemIcons.h"

QIcon PerchApp_Utility::fileIcnImage(const QString& path) { return perch::menu::fileIcon(path); }

QIcon PerchApp_Utility::defaultOSFolderIcnImage() { return perch::menu::folderIcon(); }

QString PerchApp_Utility::defaultMailAppPath() { return perch::menu::mailApplicationPath(); }

QString PerchApp_Utility::photoApplicationPath() const {
    return perch::menu::photoApplicationPath(ownBundle());
}
